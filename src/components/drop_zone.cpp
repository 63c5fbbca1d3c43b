/*
 * A drop target that is also a clickable, focusable button: dropped local files go to onDrop, and
 * a click or Enter/Space calls onClick while clickable. One animation moves level_ between 0 and
 * 1, and paintEvent blends the border and fill from idle to active colours by that level. Drag
 * enter starts the highlight, and leave or drop ends it. Painting centres the icon with the title
 * over the hint as one group, eliding the texts to the room the icon leaves.
 */
#include "components/drop_zone.h"

#include "platform/icons.h"
#include "theme/theme.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QVariantAnimation>
#include <algorithm>

namespace zorbel {

namespace {

// One line of icon and texts side by side: low enough that the list below keeps its rows on a
// 760-pixel-high window.
constexpr int zoneHeight = 72;
constexpr int iconSize = 36;
constexpr int iconGap = 14;

QFont titleFont(QFont font) {
    font.setPixelSize(16);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont hintFont(QFont font) {
    font.setPixelSize(13);
    font.setWeight(QFont::Normal);
    return font;
}

// Linear mix of each channel, alpha included: level 0 gives from and 1 gives to; red 0 to 200 at
// level 0.25 gives 50.
QColor blend(QRgb from, QRgb to, qreal level) {
    const QColor a = theme::color(from);
    const QColor b = theme::color(to);
    const auto mix = [level](int x, int y) { return qRound(x + (y - x) * level); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                  mix(a.alpha(), b.alpha()));
}

// Only local files are kept, so a drop of web links alone reaches onDrop as an empty list.
QStringList localFiles(const QMimeData* mime) {
    QStringList paths;
    if (!mime)
        return paths;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

} // namespace

DropZone::DropZone(const QString& iconName, const QString& title, const QString& hint,
                   QWidget* parent)
    : QWidget(parent), iconName_(iconName), title_(title), hint_(hint),
      animation_(new QVariantAnimation(this)) {
    // Screen readers get the same title and hint that are painted.
    setAccessibleName(title);
    setAccessibleDescription(hint);
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(zoneHeight);
    setFocusPolicy(Qt::TabFocus); // Enter or Space opens the dialog, like a click
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    animation_->setDuration(theme::dropZoneHighlightMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        level_ = value.toReal();
        update();
    });
}

QSize DropZone::sizeHint() const {
    return {400, zoneHeight};
}

void DropZone::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_)
        return;
    highlighted_ = highlighted;
    // Restarting from the current level means a reversal mid-animation continues from where it is
    // instead of jumping.
    animation_->stop();
    animation_->setStartValue(level_);
    animation_->setEndValue(highlighted ? 1.0 : 0.0);
    animation_->start();
}

void DropZone::setClickable(bool clickable) {
    clickable_ = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void DropZone::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by 1 px so the 1.5 px border is not clipped at the widget's edge.
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(blend(theme::dropZoneBorder, theme::dropZoneBorderActive, level_), 1.5));
    painter.setBrush(blend(theme::dropZoneFill, theme::dropZoneFillActive, level_));
    painter.drawRoundedRect(area, theme::cardRadius - 4, theme::cardRadius - 4);

    // The icon, then the title over the hint, centred as one group.
    const QFont title = titleFont(font());
    const QFont hint = hintFont(font());
    const QFontMetricsF titleMetrics(title);
    const QFontMetricsF hintMetrics(hint);
    const qreal textWidth =
        std::max(titleMetrics.horizontalAdvance(title_), hintMetrics.horizontalAdvance(hint_));
    // Text room after 12 px of padding on each side plus the icon and its gap: a 400 px area
    // leaves 400 - 24 - 36 - 14 = 326 px.
    const qreal room = area.width() - 24 - iconSize - iconGap;
    const qreal groupWidth = iconSize + iconGap + std::min(textWidth, room);
    // The group uses the wider text capped at room, so short texts sit centred and long ones start
    // at the left padding and elide.
    const qreal left = area.center().x() - groupWidth / 2;
    const qreal middle = area.center().y();
    Icons::paint(painter, QRectF(left, middle - iconSize / 2.0, iconSize, iconSize), iconName_,
                 theme::color(theme::iconAccent), iconSize);
    const qreal textLeft = left + iconSize + iconGap;
    const qreal gap = 2;
    const qreal textHeight = titleMetrics.height() + gap + hintMetrics.height();
    const qreal top = middle - textHeight / 2;
    painter.setFont(title);
    painter.setPen(theme::color(theme::white));
    painter.drawText(QRectF(textLeft, top, room, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(title_, Qt::ElideRight, room));
    painter.setFont(hint);
    painter.setPen(theme::color(theme::mutedText));
    painter.drawText(
        QRectF(textLeft, top + titleMetrics.height() + gap, room, hintMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, hintMetrics.elidedText(hint_, Qt::ElideRight, room));
}

void DropZone::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && clickable_ &&
        onClick) {
        onClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DropZone::dragEnterEvent(QDragEnterEvent* event) {
    // Drags without URLs are ignored, so the drop is refused here.
    if (!event->mimeData() || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setHighlighted(true);
}

void DropZone::dragMoveEvent(QDragMoveEvent* event) {
    // Accepted without rechecking, since enter has already refused drags without URLs.
    event->acceptProposedAction();
}

void DropZone::dragLeaveEvent(QDragLeaveEvent* event) {
    event->accept();
    setHighlighted(false);
}

void DropZone::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    setHighlighted(false);
    // onDrop is called even when no local file remains, with an empty list, and whether or not the
    // zone is clickable.
    const QStringList paths = localFiles(event->mimeData());
    if (onDrop)
        onDrop(paths);
}

void DropZone::mousePressEvent(QMouseEvent* event) {
    // Accepting the left press makes the release come to this widget; presses of other buttons go
    // on to the parent.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void DropZone::mouseReleaseEvent(QMouseEvent* event) {
    // The release must land inside the zone, so pressing and then moving off it cancels the click.
    if (event->button() == Qt::LeftButton && clickable_ && rect().contains(event->pos()) && onClick)
        onClick();
}

} // namespace zorbel
