/*
 * Works out where the start-up window goes. currentDisplays turns Qt's screens into DisplayInfo
 * entries and reports the primary index. centeredWindowPosition looks for the display under the
 * pointer, falls back to the primary one, and centres the window in that display's work area.
 */
#include "app/window_placement.h"

#include <QGuiApplication>
#include <QScreen>

namespace zorbel {

QPointF centeredWindowPosition(const QList<DisplayInfo>& displays, int primaryIndex,
                               const QPointF& pointer, const QSizeF& windowSize) {
    const DisplayInfo* chosen = nullptr;
    for (const DisplayInfo& display : displays) {
        // The hit rectangle pairs the work-area origin with the full display size, so it is
        // shifted whenever the work area does not start at the display's corner.
        const QPointF origin = display.visiblePosition.value_or(QPointF(0, 0));
        const QRectF bounds(origin, display.size);
        // Half-open rectangle: a pointer on the shared edge of two displays belongs to one.
        if (pointer.x() >= bounds.left() && pointer.x() < bounds.right() &&
            pointer.y() >= bounds.top() && pointer.y() < bounds.bottom()) {
            chosen = &display;
            break;
        }
    }
    // No display holds the pointer and the index is out of range, which includes an empty list:
    // the window goes to (0, 0).
    if (!chosen) {
        if (primaryIndex < 0 || primaryIndex >= displays.size())
            return {0, 0};
        chosen = &displays[primaryIndex];
    }
    const QPointF origin = chosen->visiblePosition.value_or(QPointF(0, 0));
    const QSizeF area = chosen->visibleSize.value_or(chosen->size);
    // Work area at (0, 25), 1920×1055, and a 1180×760 window give (370, 172.5). A window larger
    // than the area gets a negative offset.
    return {origin.x() + (area.width() - windowSize.width()) / 2.0,
            origin.y() + (area.height() - windowSize.height()) / 2.0};
}

QList<DisplayInfo> currentDisplays(int* primaryIndex) {
    QList<DisplayInfo> displays;
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    *primaryIndex = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const QRect work = screens[i]->availableGeometry();
        displays.append(
            {QSizeF(screens[i]->geometry().size()), QPointF(work.topLeft()), QSizeF(work.size())});
        if (screens[i] == primary)
            *primaryIndex = i;
    }
    return displays;
}

} // namespace zorbel
