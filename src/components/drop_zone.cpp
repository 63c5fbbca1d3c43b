#include "components/drop_zone.h"

#include "platform/icons.h"
#include "theme/theme.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QVariantAnimation>

namespace zorbel {

namespace {

QColor blend(QRgb from, QRgb to, qreal level) {
    const QColor a = theme::color(from);
    const QColor b = theme::color(to);
    const auto mix = [level](int x, int y) { return qRound(x + (y - x) * level); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                  mix(a.alpha(), b.alpha()));
}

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
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(130);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    animation_->setDuration(theme::dropZoneHighlightMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        level_ = value.toReal();
        update();
    });
}

QSize DropZone::sizeHint() const {
    return {400, 130};
}

void DropZone::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_)
        return;
    highlighted_ = highlighted;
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
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(blend(theme::dropZoneBorder, theme::dropZoneBorderActive, level_), 1.5));
    painter.setBrush(blend(theme::dropZoneFill, theme::dropZoneFillActive, level_));
    painter.drawRoundedRect(area, theme::cardRadius - 4, theme::cardRadius - 4);

    const qreal middle = area.center().y();
    Icons::paint(painter, QRectF(area.left(), middle - 52, area.width(), 40), iconName_,
                 theme::color(theme::iconAccent), 36);
    QFont font = this->font();
    font.setPixelSize(16);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(theme::color(theme::white));
    painter.drawText(QRectF(area.left() + 12, middle - 6, area.width() - 24, 24), Qt::AlignCenter,
                     title_);
    font.setPixelSize(13);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    painter.setPen(theme::color(theme::mutedText));
    painter.drawText(QRectF(area.left() + 12, middle + 20, area.width() - 24, 20), Qt::AlignCenter,
                     hint_);
}

void DropZone::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData() || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (onEnter)
        onEnter();
}

void DropZone::dragMoveEvent(QDragMoveEvent* event) {
    event->acceptProposedAction();
}

void DropZone::dragLeaveEvent(QDragLeaveEvent* event) {
    event->accept();
    if (onLeave)
        onLeave();
}

void DropZone::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    const QStringList paths = localFiles(event->mimeData());
    if (onDrop)
        onDrop(paths);
}

void DropZone::mousePressEvent(QMouseEvent* event) {
    event->setAccepted(event->button() == Qt::LeftButton);
}

void DropZone::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && clickable_ && rect().contains(event->pos()) && onClick)
        onClick();
}

} // namespace zorbel
