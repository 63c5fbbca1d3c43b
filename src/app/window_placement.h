#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace zorbel {

// One display as the start-up sequence sees it, in logical desktop coordinates.
struct DisplayInfo {
    QSizeF size;                            // full size
    std::optional<QPointF> visiblePosition; // top-left of the work area
    std::optional<QSizeF> visibleSize;      // size of the work area
};

// Where the window goes at start-up: centred on the work area of the first display whose
// rectangle (work-area position with the display's full size) contains the pointer, else on
// the primary display. Missing work-area data falls back to the full size at (0, 0).
QPointF centeredWindowPosition(const QList<DisplayInfo>& displays, int primaryIndex,
                               const QPointF& pointer, const QSizeF& windowSize);

// The displays of this session, and the index of the primary one.
QList<DisplayInfo> currentDisplays(int* primaryIndex);

} // namespace zorbel
