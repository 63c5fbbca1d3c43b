#include "modules/compress/compare_dialog.h"

#include "components/buttons.h"
#include "components/card.h"
#include "components/labels.h"
#include "imaging/codec.h"
#include "services/jobs.h"
#include "theme/theme.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zorbel {

namespace {

constexpr qreal maxZoom = 16.0;
constexpr qreal minZoomOfFit = 0.25;

// The first frame of the file, upright; a null image when it cannot be shown.
QImage readUpright(const QString& path) {
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        std::optional<imaging::DecodedImage> decoded = imaging::decodeImage(file.readAll());
        if (!decoded || decoded->frames.isEmpty())
            return {};
        return imaging::applyOrientation(decoded->frames.first(), decoded->metadata.orientation);
    } catch (...) {
        return {};
    }
}

} // namespace

ZoomPanView::ZoomPanView(QWidget* parent) : QGraphicsView(parent) {
    setScene(new QGraphicsScene(this));
    setDragMode(QGraphicsView::ScrollHandDrag);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    setRenderHint(QPainter::SmoothPixmapTransform);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(theme::color(theme::pageBackground));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void ZoomPanView::loadFile(const QString& path) {
    // Decoded on a worker; the image is delivered only while the view still exists.
    JobRunner::run(
        JobPool::cpu, this, [path] { return readUpright(path); },
        [this](const QImage& image) { setImage(image); },
        [this](const std::exception_ptr&) { setImage({}); });
}

void ZoomPanView::setImage(const QImage& image) {
    scene()->clear();
    item_ = nullptr;
    failed_ = image.isNull();
    imageSize_ = image.size();
    if (!failed_) {
        item_ = scene()->addPixmap(QPixmap::fromImage(image));
        item_->setTransformationMode(Qt::SmoothTransformation);
        scene()->setSceneRect(item_->boundingRect());
        fitted_ = true;
        fit();
    }
    viewport()->update();
    Q_EMIT loaded();
}

qreal ZoomPanView::zoom() const {
    return transform().m11();
}

qreal ZoomPanView::fitScale() const {
    if (imageSize_.isEmpty())
        return 1.0;
    const QSizeF area = viewport()->size();
    return std::min(area.width() / imageSize_.width(), area.height() / imageSize_.height());
}

void ZoomPanView::fit() {
    if (!item_)
        return;
    const qreal scale = fitScale();
    setTransform(QTransform::fromScale(scale, scale));
    centerOn(item_);
}

void ZoomPanView::zoomBy(qreal factor, const QPointF& anchor) {
    if (!item_)
        return;
    const qreal target =
        std::clamp(zoom() * factor, std::min(1.0, fitScale()) * minZoomOfFit, maxZoom);
    const QPointF before = mapToScene(anchor.toPoint());
    setTransform(QTransform::fromScale(target, target));
    // Keep the scene point under the anchor where it was.
    const QPointF after = mapToScene(anchor.toPoint());
    const QPointF shift = after - before;
    centerOn(mapToScene(viewport()->rect().center()) - shift);
    fitted_ = false;
}

void ZoomPanView::wheelEvent(QWheelEvent* event) {
    const qreal steps = event->angleDelta().y() / 120.0;
    if (steps != 0)
        zoomBy(std::pow(1.15, steps), event->position());
    event->accept();
}

void ZoomPanView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    if (fitted_)
        fit();
}

void ZoomPanView::drawForeground(QPainter* painter, const QRectF&) {
    if (!failed_)
        return;
    painter->save();
    painter->resetTransform();
    painter->setPen(theme::color(theme::mutedText));
    painter->drawText(viewport()->rect(), Qt::AlignCenter,
                      QStringLiteral("No se pudo mostrar la imagen."));
    painter->restore();
}

CompareDialog::CompareDialog(const QString& originalPath, const CompressResult& result,
                             QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("compareDialog"));
    setModal(true);
    setFixedSize(theme::compareDialogSize);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(14);

    auto* top = new QHBoxLayout;
    title_ =
        makeLabel(QStringLiteral("Comparar • ") + result.name, theme::white, 20, QFont::Bold, this);
    top->addWidget(title_, 1);
    closeButton_ = makeIconButton(QStringLiteral("close"), {}, this, 22, theme::white);
    connect(closeButton_, &QToolButton::clicked, this, &QDialog::reject);
    top->addWidget(closeButton_);
    layout->addLayout(top);

    originalView_ = new ZoomPanView(this);
    compressedView_ = new ZoomPanView(this);
    auto* panes = new QHBoxLayout;
    panes->setSpacing(14);
    panes->addWidget(makePane(QStringLiteral("Original"), formatBytes(result.originalBytes),
                              originalView_, &originalSubtitle_),
                     1);
    panes->addWidget(makePane(QStringLiteral("Comprimida"),
                              formatBytes(result.compressedBytes) + QStringLiteral(" • ") +
                                  reductionText(result),
                              compressedView_, &compressedSubtitle_),
                     1);
    layout->addLayout(panes, 1);

    originalView_->loadFile(originalPath);
    compressedView_->loadFile(result.outputPath);
}

QString CompareDialog::title() const {
    return title_->text();
}

QWidget* CompareDialog::makePane(const QString& title, const QString& subtitle, ZoomPanView* view,
                                 QLabel** subtitleLabel) {
    auto* pane = new Card(this);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(4);
    column->addWidget(makeLabel(title, theme::white, 16, QFont::DemiBold, pane));
    *subtitleLabel = makeLabel(subtitle, theme::mutedText, 13, QFont::Normal, pane);
    column->addWidget(*subtitleLabel);
    column->addSpacing(6);
    view->setParent(pane);
    column->addWidget(view, 1);
    return pane;
}

void CompareDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), theme::color(theme::pageBackground));
}

} // namespace zorbel
