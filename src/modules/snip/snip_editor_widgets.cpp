#include "modules/snip/snip_editor_widgets.h"

#include "app/theme.h"
#include "components/buttons.h"
#include "modules/snip/snip_editor.h"
#include "modules/snip/snip_editor_ops.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorbel {

void SelectionPainter::paint(QPainter& painter) const {
    if (tool == EditTool::text || tool == EditTool::number || imageSize.isEmpty())
        return;
    const QPointF a = snipedit::toCanvas(start, imageRect, imageSize);
    const QPointF b = snipedit::toCanvas(end, imageRect, imageSize);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (tool == EditTool::highlight) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::color(theme::snipHighlightPreview));
    } else {
        painter.setPen(
            QPen(theme::color(theme::snipSelectionStroke), theme::snipSelectionStrokeWidth));
        painter.setBrush(Qt::NoBrush);
    }
    if (tool == EditTool::arrow)
        painter.drawLine(a, b);
    else
        painter.drawRect(QRectF(a, b).normalized());
    painter.restore();
}

EditorPreview::EditorPreview(SnipScreenState& state, SnipEditor& editor, QWidget* parent)
    : QWidget(parent), state_(state), editor_(editor) {
    setMinimumHeight(theme::snipPreviewMinimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void EditorPreview::relayout() {
    // The panel's inside, within its 1-pixel border.
    const QRectF inner = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (state_.editImage && !state_.editImage->isNull() && !inner.isEmpty())
        state_.previewRect =
            snipedit::calculateContainedRect(QSizeF(state_.editImage->size()), inner.size())
                .translated(inner.topLeft());
    else
        state_.previewRect.reset();
}

void EditorPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void EditorPreview::paintEvent(QPaintEvent*) {
    relayout();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath panel;
    panel.addRoundedRect(frame, theme::snipPreviewRadius, theme::snipPreviewRadius);
    painter.fillPath(panel, theme::color(theme::snipPreviewFill));

    if (!state_.editImage || !state_.previewBytes || !state_.previewRect) {
        painter.setPen(theme::color(theme::snipPreviewPlaceholder));
        painter.drawText(rect(), Qt::AlignCenter,
                         QStringLiteral("Aquí se mostrará la vista previa de la captura"));
    } else {
        painter.save();
        painter.setClipPath(panel);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(*state_.previewRect, *state_.editImage);
        painter.restore();
        if (state_.dragStart && state_.dragCurrent)
            SelectionPainter{*state_.dragStart, *state_.dragCurrent, *state_.previewRect,
                             state_.editImage->size(), state_.tool}
                .paint(painter);
    }
    painter.setPen(QPen(theme::color(theme::snipPreviewBorder), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(panel);
}

void EditorPreview::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        editor_.pointerPressed(event->position());
}

void EditorPreview::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        editor_.pointerMoved(event->position());
}

void EditorPreview::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        editor_.pointerReleased();
}

TextLabelDialog::TextLabelDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Agregar texto"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(QStringLiteral("Escribe el texto"));
    field_->setMinimumWidth(320);
    layout->addWidget(field_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = makeOutlinedButton(QStringLiteral("Cancelar"), {}, this);
    add_ = makeFilledButton(QStringLiteral("Agregar"), {}, this);
    cancel_->setAutoDefault(false);
    add_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(add_);
    layout->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(add_, &QPushButton::clicked, this, &QDialog::accept);
    field_->setFocus();
}

std::optional<QString> TextLabelDialog::ask(QWidget* parent) {
    TextLabelDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return snipedit::labelText(dialog.field()->text());
}

} // namespace zorbel
