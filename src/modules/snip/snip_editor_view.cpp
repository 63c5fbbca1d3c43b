#include "modules/snip/snip_editor_view.h"

#include "components/buttons.h"
#include "components/flow_layout.h"
#include "imaging/codec.h"
#include "models/app_error.h"
#include "modules/snip/annotation_tools.h"
#include "modules/snip/clipboard_export.h"
#include "modules/snip/snip_editor_ops.h"
#include "modules/snip/snip_editor_widgets.h"
#include "modules/snip/snip_files.h"
#include "services/app_settings_service.h"
#include "services/jobs.h"
#include "theme/theme.h"

#include <QColorSpace>
#include <QGuiApplication>
#include <QPushButton>
#include <QStyleHints>
#include <QTimer>

#include <cstring>
#include <new>
#include <utility>

namespace zorbel {

namespace {

// Background work after an edit (the PNG bytes, the next spare buffer) waits this long, so
// that its memory traffic never competes with painting the edit, and so that a quick series
// of edits is encoded once.
constexpr int backgroundDelayMs = 50;

struct Saved {
    QByteArray bytes;
    QString path;
};

// How the editor words failures other than AppError (see describeFailure).
const FailureWording editorFailureWording{.outOfMemory =
                                              QStringLiteral("No hay memoria suficiente.")};

} // namespace

SnipEditor::SnipEditor(SnipScreenState& state, QObject* parent) : QObject(parent), state_(state) {
    backgroundTimer_.setSingleShot(true);
    backgroundTimer_.setInterval(backgroundDelayMs);
    connect(&backgroundTimer_, &QTimer::timeout, this, &SnipEditor::runBackgroundWork);
}

SnipEditor::~SnipEditor() = default;

QWidget* SnipEditor::toolBar() {
    if (toolBar_)
        return toolBar_;
    auto* bar = new QWidget;
    auto* flow = new FlowLayout(bar, theme::snipToolBarSpacing, theme::snipToolBarSpacing);
    flow->setContentsMargins(0, 0, 0, 0);
    toolButtons_.clear();
    for (const snipedit::AnnotationTool& tool : snipedit::annotationTools()) {
        auto* button =
            makeOutlinedButton(QString::fromUtf8(tool.label), QString::fromLatin1(tool.icon), bar);
        connect(button, &QPushButton::clicked, this, [this, id = tool.id] { selectTool(id); });
        flow->addWidget(button);
        toolButtons_.append(button);
    }
    undoButton_ = makeOutlinedButton(QStringLiteral("Deshacer"), QStringLiteral("undo"), bar);
    clearButton_ =
        makeOutlinedButton(QStringLiteral("Limpiar edición"), QStringLiteral("delete_sweep"), bar);
    connect(undoButton_, &QPushButton::clicked, this, &SnipEditor::undo);
    connect(clearButton_, &QPushButton::clicked, this, &SnipEditor::clearEdits);
    flow->addWidget(undoButton_);
    flow->addWidget(clearButton_);
    toolBar_ = bar;
    changed();
    return bar;
}

QWidget* SnipEditor::preview() {
    if (!preview_)
        preview_ = new EditorPreview(state_, *this);
    return preview_;
}

void SnipEditor::captureReplaced() {
    pressPosition_.reset();
    state_.dragStart.reset();
    state_.dragCurrent.reset();
    // The screen has set previewBytes for the new image: only drop encodings of the old one.
    ++generation_;
    imageReplaced();
    scheduleBackgroundWork(false);
    changed();
}

void SnipEditor::selectTool(EditTool tool) {
    if (state_.tool == tool)
        return;
    state_.tool = tool;
    changed();
}

void SnipEditor::applyEdit(QPointF a, QPointF b) {
    if (!state_.editImage)
        return;
    pushUndo();
    const snipedit::AnnotationTool& tool = snipedit::annotationTool(state_.tool);
    if (tool.gesture == snipedit::Gesture::clickThenText) {
        showTextDialog(a);
        return;
    }
    edited(tool.apply(*state_.editImage, {a, b, {}}, state_.nextNumber));
    refreshPreview(QStringLiteral("Edición aplicada."));
}

void SnipEditor::pushUndo() {
    if (!state_.editImage)
        return;
    QImage& image = *state_.editImage;
    if (spare_ && spare_->isDetached() && spare_->size() == image.size() &&
        spare_->format() == image.format() && spare_->bytesPerLine() == image.bytesPerLine()) {
        // The snapshot keeps the pixels as they are; the edit goes on in a copy made in the
        // spare buffer, whose memory is already in place. A fresh buffer here would stall the
        // edit on faulting in megabytes of new pages.
        QImage copy = std::move(*spare_);
        spare_.reset();
        std::memcpy(copy.bits(), image.constBits(), size_t(image.sizeInBytes()));
        copy.setDevicePixelRatio(image.devicePixelRatio());
        if (image.colorSpace().isValid())
            copy.setColorSpace(image.colorSpace());
        state_.undoStack.append(image);
        image = std::move(copy);
    } else {
        // Implicit sharing makes this a deep copy in effect: the next edit copies the pixels
        // before it writes, and the snapshot keeps the old ones.
        state_.undoStack.append(image);
    }
    if (state_.undoStack.size() > 20) {
        // Kept until the edit is done: a text edit given up puts it back (see showTextDialog).
        forgetDroppedSnapshot();
        droppedSnapshot_ = state_.undoStack.takeFirst();
    }
    scheduleBackgroundWork(false);
}

void SnipEditor::forgetDroppedSnapshot() {
    if (droppedSnapshot_)
        recycle(std::move(*droppedSnapshot_));
    droppedSnapshot_.reset();
}

void SnipEditor::undo() {
    if (state_.undoStack.isEmpty())
        return;
    forgetDroppedSnapshot();
    QImage undone = std::exchange(*state_.editImage, state_.undoStack.takeLast());
    recycle(std::move(undone));
    imageReplaced();
    state_.status = QStringLiteral("Último cambio deshecho.");
    imageChanged();
    changed();
}

void SnipEditor::clearEdits() {
    if (state_.undoStack.isEmpty())
        return;
    forgetDroppedSnapshot();
    state_.editImage = state_.undoStack.first();
    state_.undoStack.clear();
    state_.nextNumber = 1;
    imageReplaced();
    state_.status = QStringLiteral("Ediciones limpiadas.");
    imageChanged();
    changed();
}

void SnipEditor::showTextDialog(QPointF a) {
    const snipedit::AnnotationTool& tool = snipedit::annotationTool(state_.tool);
    const QPointer<SnipEditor> alive = this;
    QWidget* parent = preview_ ? preview_->window() : nullptr;
    const std::optional<QString> answer =
        textPrompt_ ? textPrompt_(parent) : TextLabelDialog::ask(parent);
    if (!alive)
        return;
    const QString text = answer ? snipedit::labelText(*answer) : QString();
    if (text.isEmpty()) {
        if (!state_.undoStack.isEmpty())
            recycle(state_.undoStack.takeLast());
        // The snapshot this edit pushed out of a full stack comes back, so that a label given
        // up never costs the oldest undo step.
        if (droppedSnapshot_) {
            state_.undoStack.prepend(std::move(*droppedSnapshot_));
            droppedSnapshot_.reset();
        }
        changed();
        return;
    }
    if (!state_.editImage)
        return;
    edited(tool.apply(*state_.editImage, {a, a, text}, state_.nextNumber));
    refreshPreview(QStringLiteral("Texto agregado."));
}

void SnipEditor::refreshPreview(const QString& message) {
    if (!state_.editImage)
        return;
    forgetDroppedSnapshot();
    state_.status = message;
    state_.dragStart.reset();
    state_.dragCurrent.reset();
    imageChanged();
    changed();
}

void SnipEditor::saveEditedImage() {
    if (!state_.editImage)
        return;
    // The folder is resolved here, on the user-interface thread, where the platform lives.
    QString folder = state_.outputFolder.trimmed();
    if (folder.isEmpty())
        folder = AppSettingsService::defaultSnipFolder();
    const QImage image = *state_.editImage;
    const quint64 generation = generation_;
    ++pendingSaves_;
    // On the ordered lane: saves are written one at a time, in the order they were asked, so
    // two of them never share a time stamp; a save still ends when the screen is closed.
    JobRunner::run(
        JobPool::ordered, this,
        [image, folder] {
            Saved saved;
            saved.bytes = imaging::encodePng(image);
            saved.path = writePng(saved.bytes, folder);
            return saved;
        },
        [this, generation](const Saved& saved) {
            --pendingSaves_;
            state_.lastSavedPath = saved.path;
            if (generation == generation_)
                state_.previewBytes = saved.bytes;
            state_.status = QStringLiteral("Imagen editada guardada.");
            changed();
        },
        [this](const std::exception_ptr& failure) {
            --pendingSaves_;
            state_.status = QStringLiteral("No se pudo guardar la imagen editada: ") +
                            describeFailure(failure, editorFailureWording);
            changed();
        });
}

void SnipEditor::copyImageAgain() {
    if (!state_.editImage)
        return;
    try {
        copyImageToClipboard(*state_.editImage);
        state_.status = QStringLiteral("Imagen editada copiada al portapapeles.");
    } catch (...) {
        state_.status = QStringLiteral("No se pudo copiar la imagen: ") +
                        describeFailure(std::current_exception());
    }
    changed();
}

void SnipEditor::pointerPressed(QPointF position) {
    pressPosition_.reset();
    state_.dragStart.reset();
    state_.dragCurrent.reset();
    if (snipedit::annotationTool(state_.tool).editsOnPress()) {
        if (const auto p = imagePointAt(position))
            applyEdit(*p, *p);
        return;
    }
    pressPosition_ = position;
}

void SnipEditor::pointerMoved(QPointF position) {
    if (pressPosition_) {
        if (!snipedit::isDrag(*pressPosition_, position,
                              QGuiApplication::styleHints()->startDragDistance()))
            return;
        const auto start = imagePointAt(*pressPosition_);
        pressPosition_.reset();
        if (!start)
            return; // a drag that starts outside the image sets no start point
        state_.dragStart = state_.dragCurrent = *start;
    }
    if (!state_.dragStart)
        return;
    if (const auto p = imagePointAt(position))
        state_.dragCurrent = *p;
    if (preview_)
        preview_->update();
}

void SnipEditor::pointerReleased() {
    pressPosition_.reset();
    if (state_.dragStart && state_.dragCurrent) {
        const QPointF a = *state_.dragStart;
        const QPointF b = *state_.dragCurrent;
        applyEdit(a, b);
    }
    state_.dragStart.reset();
    state_.dragCurrent.reset();
    if (preview_)
        preview_->update();
}

std::optional<QPointF> SnipEditor::imagePointAt(QPointF position) const {
    if (!state_.editImage || !state_.previewRect)
        return std::nullopt;
    return snipedit::toImagePoint(position, *state_.previewRect, state_.editImage->size());
}

void SnipEditor::edited(const std::optional<QRegion>& reach) {
    if (reach)
        dirtyRegion_ = *reach;
    else
        imageReplaced();
}

void SnipEditor::imageReplaced() {
    if (preview_)
        preview_->imageReplaced();
}

void SnipEditor::imageChanged() {
    ++generation_;
    scheduleBackgroundWork(true);
}

void SnipEditor::scheduleBackgroundWork(bool encode) {
    encodeWanted_ = encodeWanted_ || encode;
    backgroundTimer_.start();
}

void SnipEditor::runBackgroundWork() {
    if (encodeWanted_) {
        encodeWanted_ = false;
        encodePreviewBytes();
    }
    prepareSpare();
}

void SnipEditor::encodePreviewBytes() {
    if (encoding_ || !state_.editImage)
        return;
    encoding_ = true;
    const quint64 generation = generation_;
    const QImage image = *state_.editImage;
    JobRunner::run(
        JobPool::cpu, this, [image] { return imaging::encodePng(image); },
        [this, generation](const QByteArray& bytes) {
            encoding_ = false;
            if (generation != generation_) {
                scheduleBackgroundWork(true); // the image changed meanwhile: the newest counts
                return;
            }
            state_.previewBytes = bytes;
            Q_EMIT stateChanged();
        },
        [this, generation](const std::exception_ptr&) {
            // The bytes stay as they were; the next change tries again.
            encoding_ = false;
            if (generation != generation_)
                scheduleBackgroundWork(true);
        });
}

bool SnipEditor::fitsAsSpare(const QImage& image) const {
    return state_.editImage && image.isDetached() && image.size() == state_.editImage->size() &&
           image.format() == state_.editImage->format();
}

void SnipEditor::recycle(QImage image) {
    if (!spare_ && fitsAsSpare(image))
        spare_ = std::move(image);
}

void SnipEditor::prepareSpare() {
    if (preparingSpare_ || !state_.editImage || state_.editImage->isNull())
        return;
    if (spare_ && fitsAsSpare(*spare_))
        return;
    spare_.reset();
    preparingSpare_ = true;
    const QSize size = state_.editImage->size();
    const QImage::Format format = state_.editImage->format();
    const auto arrived = [this](QImage image) {
        preparingSpare_ = false;
        // Moved out of the job, so that the buffer is not shared and can be written at once.
        if (fitsAsSpare(image))
            spare_ = std::move(image);
        else
            prepareSpare(); // a new capture of another size came meanwhile
    };
    JobRunner::run(
        JobPool::cpu, this,
        [size, format] {
            QImage image(size, format);
            if (!image.isNull())
                image.fill(0); // touches every page here, off the user-interface thread
            return image;
        },
        arrived, [this](const std::exception_ptr&) { preparingSpare_ = false; });
}

void SnipEditor::changed() {
    if (toolBar_) {
        for (const snipedit::AnnotationTool& tool : snipedit::annotationTools())
            setButtonFilled(toolButtons_[int(tool.id)], state_.tool == tool.id);
        undoButton_->setEnabled(!state_.undoStack.isEmpty());
        clearButton_->setEnabled(!state_.undoStack.isEmpty());
    }
    if (preview_) {
        if (dirtyRegion_)
            preview_->imageEdited(*dirtyRegion_);
        preview_->relayout();
        preview_->update();
    }
    dirtyRegion_.reset();
    Q_EMIT stateChanged();
}

} // namespace zorbel
