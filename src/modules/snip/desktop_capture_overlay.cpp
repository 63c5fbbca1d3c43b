#include "modules/snip/desktop_capture_overlay.h"

#include "services/jobs.h"
#include "theme/theme.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace zorbel {

namespace {

QFont hintFont() {
    QFont font;
    font.setPixelSize(theme::captureHintTextSize);
    return font;
}

} // namespace

OverlayPictures prepareOverlayPictures(const QImage& frozen) {
    OverlayPictures pictures;
    if (frozen.isNull())
        return pictures;
    const bool native =
        frozen.format() == QImage::Format_RGB32 || frozen.format() == QImage::Format_ARGB32;
    const QImage source = native ? frozen : frozen.convertToFormat(QImage::Format_ARGB32);
    const bool opaque = source.format() == QImage::Format_RGB32;
    QImage veiled(source.size(), QImage::Format_RGB32);
    QImage dimmed(source.size(), QImage::Format_RGB32);
    if (source.isNull() || veiled.isNull() || dimmed.isNull())
        return pictures;
    // Black at opacity a over a channel c gives c × (255 − a) / 255: one table per layer,
    // and one pass over the desktop for both pictures.
    const int veil = int(std::lround(theme::captureVeilOpacity * 255));
    const int dim = int(std::lround(theme::captureDimOpacity * 255));
    quint8 veilTable[256];
    quint8 dimTable[256];
    for (int c = 0; c < 256; ++c) {
        veilTable[c] = quint8((c * (255 - veil) + 127) / 255);
        dimTable[c] = quint8((veilTable[c] * (255 - dim) + 127) / 255);
    }
    // In bands over the fan-out pool's threads: the window is waiting meanwhile, the cores are
    // idle.
    const int bandHeight = 64;
    const qsizetype bands = (source.height() + bandHeight - 1) / bandHeight;
    JobRunner::forEach(JobPool::fanout, bands, [&](qsizetype band) {
        const int top = int(band) * bandHeight;
        const int bottom = std::min(top + bandHeight, source.height());
        for (int y = top; y < bottom; ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            auto* outVeiled = reinterpret_cast<QRgb*>(veiled.scanLine(y));
            auto* outDimmed = reinterpret_cast<QRgb*>(dimmed.scanLine(y));
            for (int x = 0; x < source.width(); ++x) {
                // Over black: a transparent desktop pixel shows as black.
                const QRgb p = in[x];
                const int a = opaque ? 255 : qAlpha(p);
                const int r = a == 255 ? qRed(p) : qRed(p) * a / 255;
                const int g = a == 255 ? qGreen(p) : qGreen(p) * a / 255;
                const int b = a == 255 ? qBlue(p) : qBlue(p) * a / 255;
                outVeiled[x] = qRgb(veilTable[r], veilTable[g], veilTable[b]);
                outDimmed[x] = qRgb(dimTable[r], dimTable[g], dimTable[b]);
            }
        }
    });
    pictures.veiled = veiled;
    pictures.dimmed = dimmed;
    return pictures;
}

DesktopCaptureOverlay::DesktopCaptureOverlay(const QImage& frozen, std::function<void()> onCancel,
                                             SelectedCallback onSelected, QWidget* parent)
    : QWidget(parent), frozen_(frozen), onCancel_(std::move(onCancel)),
      onSelected_(std::move(onSelected)) {
    setObjectName(QStringLiteral("desktopCaptureOverlay"));
    setFocusPolicy(Qt::StrongFocus);
    // It takes the focus when it opens: a reader says what it is and how to use it.
    setAccessibleName(QStringLiteral("Selección del área de captura"));
    setAccessibleDescription(hintText());
    // Tab must not take the keys away to the controls hidden under the overlay: Escape and the
    // arrows would stop working over a window that covers the whole desktop.
    setProperty("keepsTabKey", true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
}

void DesktopCaptureOverlay::setPictures(OverlayPictures pictures) {
    pictures_ = std::move(pictures);
    update();
}

void DesktopCaptureOverlay::composePictures() {
    JobRunner::run(
        JobPool::cpu, this, [frozen = frozen_] { return prepareOverlayPictures(frozen); },
        [this](OverlayPictures pictures) { setPictures(std::move(pictures)); },
        [](const std::exception_ptr&) {
            // Without the pictures the frames are painted layer by layer, as before they came.
        });
}

// The same layers as the composed pictures, painted one over the other.
void DesktopCaptureOverlay::paintLayers(QPainter& painter, const QRect& dirty,
                                        const std::optional<QRectF>& selection) {
    drawPicture(painter, frozen_, dirty);
    painter.fillRect(dirty, QColor(0, 0, 0, int(std::lround(theme::captureVeilOpacity * 255))));
    if (selection) {
        QPainterPath dimming;
        dimming.setFillRule(Qt::OddEvenFill);
        dimming.addRect(QRectF(rect()));
        dimming.addRect(QRectF(selection->toRect()));
        painter.fillPath(dimming,
                         QColor(0, 0, 0, int(std::lround(theme::captureDimOpacity * 255))));
    }
}

QString DesktopCaptureOverlay::hintText() {
    return QStringLiteral("Arrastra o usa las flechas (Mayús+flechas: tamaño) • Intro para "
                          "capturar • ESC para cancelar");
}

std::optional<QRectF> DesktopCaptureOverlay::selectionRect() const {
    if (!start || !end)
        return std::nullopt;
    // Whole pixels with both ends included: the pixel under the pointer belongs to the
    // selection, so a drag that ends on the last column or row of the screen takes it too.
    const auto span = [](double a, double b, int extent) {
        double low = std::floor(std::min(a, b));
        double high = std::floor(std::max(a, b)) + 1;
        if (extent > 0) { // a drag that leaves the overlay stops at its edge
            low = std::clamp(low, 0.0, double(extent - 1));
            high = std::clamp(high, low + 1, double(extent));
        }
        return std::pair(low, high);
    };
    const auto [left, right] = span(start->x(), end->x(), width());
    const auto [top, bottom] = span(start->y(), end->y(), height());
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

void DesktopCaptureOverlay::dragStarted(const QPointF& position) {
    if (finished)
        return;
    const auto before = selectionRect();
    start = position;
    end = position;
    updateSelection(before);
}

void DesktopCaptureOverlay::dragUpdated(const QPointF& position) {
    if (finished || !start)
        return;
    const auto before = selectionRect();
    end = position;
    updateSelection(before);
}

void DesktopCaptureOverlay::dragEnded() {
    const auto selection = selectionRect();
    if (finished || !selection)
        return;
    finished = true;
    if (onSelected_)
        onSelected_(*selection, QSizeF(size()));
}

void DesktopCaptureOverlay::escapePressed() {
    if (finished)
        return;
    finished = true;
    if (onCancel_)
        onCancel_();
}

void DesktopCaptureOverlay::arrowPressed(int key, Qt::KeyboardModifiers modifiers) {
    if (finished || pressedAt_ || width() <= 0 || height() <= 0)
        return; // a drag under way keeps the selection
    const auto before = selectionRect();
    const int least = std::min({int(std::ceil(theme::captureMinimumSelection)), width(), height()});
    QRect area;
    if (before) {
        area = before->toRect();
    } else {
        // A first selection in the middle, which the next keys move and resize.
        const int w = std::max(least, width() / 4);
        const int h = std::max(least, height() / 4);
        area = QRect((width() - w) / 2, (height() - h) / 2, w, h);
    }
    if (before) {
        const int step = modifiers & Qt::ControlModifier ? 1 : theme::captureKeyStep;
        const int dx = key == Qt::Key_Left ? -step : key == Qt::Key_Right ? step : 0;
        const int dy = key == Qt::Key_Up ? -step : key == Qt::Key_Down ? step : 0;
        if (modifiers & Qt::ShiftModifier) {
            area.setWidth(std::clamp(area.width() + dx, least, width() - area.left()));
            area.setHeight(std::clamp(area.height() + dy, least, height() - area.top()));
        } else {
            area.moveTo(std::clamp(area.left() + dx, 0, width() - area.width()),
                        std::clamp(area.top() + dy, 0, height() - area.height()));
        }
    }
    // selectionRect spans start to end with both end pixels included.
    start = QPointF(area.topLeft());
    end = QPointF(area.bottomRight());
    updateSelection(before);
}

void DesktopCaptureOverlay::enterPressed() {
    if (finished || pressedAt_ || !selectionRect())
        return;
    endedByKeyboard_ = true;
    dragEnded();
}

// Only what the change touches is painted again: the dimming changes everywhere when the
// first selection appears, otherwise only inside the old and new selections and their border.
void DesktopCaptureOverlay::updateSelection(const std::optional<QRectF>& before) {
    const auto after = selectionRect();
    if (before == after)
        return;
    if (!before || !after) {
        update();
        return;
    }
    const int margin = theme::captureBorderWidth + 2;
    update(before->toAlignedRect()
               .united(after->toAlignedRect())
               .adjusted(-margin, -margin, margin, margin));
}

QRect DesktopCaptureOverlay::hintRect() const {
    const QFontMetrics metrics(hintFont());
    const QSize text = metrics.size(Qt::TextSingleLine, hintText());
    return QRect(theme::captureHintOffset, theme::captureHintOffset,
                 text.width() + 2 * theme::captureHintPaddingX,
                 text.height() + 2 * theme::captureHintPaddingY);
}

void DesktopCaptureOverlay::drawPicture(QPainter& painter, const QImage& picture,
                                        const QRect& part) const {
    if (picture.isNull())
        return;
    if (picture.size() == size()) {
        painter.drawImage(part.topLeft(), picture, part);
        return;
    }
    // The picture fills the whole overlay whatever their sizes.
    const double sx = double(picture.width()) / std::max(1, width());
    const double sy = double(picture.height()) / std::max(1, height());
    painter.drawImage(QRectF(part), picture,
                      QRectF(part.x() * sx, part.y() * sy, part.width() * sx, part.height() * sy));
}

void DesktopCaptureOverlay::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.fillRect(dirty, Qt::black);

    const auto selection = selectionRect();
    if (pictures_.veiled.isNull()) {
        paintLayers(painter, dirty, selection);
    } else if (!selection) {
        drawPicture(painter, pictures_.veiled, dirty);
    } else {
        // Even-odd dimming: the whole overlay except the selection gets the dimmed picture.
        const QRect inside = selection->toRect();
        QRegion outside = QRegion(dirty).subtracted(QRegion(inside));
        for (const QRect& part : outside)
            drawPicture(painter, pictures_.dimmed, part);
        const QRect shown = dirty.intersected(inside);
        if (!shown.isEmpty())
            drawPicture(painter, pictures_.veiled, shown);
    }

    const QRect hint = hintRect();
    if (dirty.intersects(hint)) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::color(theme::captureHintFill));
        painter.drawRoundedRect(hint, theme::captureHintRadius, theme::captureHintRadius);
        painter.setPen(Qt::white);
        painter.setFont(hintFont());
        painter.drawText(hint, Qt::AlignCenter, hintText());
        painter.setRenderHint(QPainter::Antialiasing, false);
    }

    if (selection) {
        const int w = theme::captureBorderWidth;
        const QRect inside = selection->toRect();
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        // Four bands inside the selection, clipped to it when it is thinner than the border.
        const QRect bands[] = {QRect(inside.left(), inside.top(), inside.width(), w),
                               QRect(inside.left(), inside.bottom() - w + 1, inside.width(), w),
                               QRect(inside.left(), inside.top(), w, inside.height()),
                               QRect(inside.right() - w + 1, inside.top(), w, inside.height())};
        for (const QRect& band : bands)
            painter.drawRect(band.intersected(inside));
    }
    painter.end();

    if (!firstFramePainted_) {
        firstFramePainted_ = true;
        // Asked again once the first frame is drawn, so Escape works without a click.
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    }
    Q_EMIT framePainted();
}

void DesktopCaptureOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !finished) {
        pressedAt_ = event->position();
        dragging_ = false;
    }
    event->accept();
}

void DesktopCaptureOverlay::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!pressedAt_ || finished)
        return;
    // The drag begins with the first movement, from the point where the button went down.
    if (!dragging_) {
        dragging_ = true;
        dragStarted(*pressedAt_);
    }
    dragUpdated(event->position());
}

void DesktopCaptureOverlay::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || !pressedAt_)
        return;
    const bool dragged = dragging_;
    pressedAt_.reset();
    dragging_ = false;
    if (dragged)
        dragEnded(); // a plain click without movement does nothing
}

void DesktopCaptureOverlay::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        endedByKeyboard_ = endedByKeyboard_ || !finished;
        escapePressed();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        arrowPressed(event->key(), event->modifiers());
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!event->isAutoRepeat())
            enterPressed();
        break;
    default:
        break;
    }
    event->accept();
}

void DesktopCaptureOverlay::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        endedByKeyboard_ = endedByKeyboard_ || !finished;
        escapePressed();
    }
    event->accept();
}

void DesktopCaptureOverlay::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

} // namespace zorbel
