#include "modules/pdf/pdf_screen.h"

#include "components/buttons.h"
#include "components/card.h"
#include "components/drop_zone.h"
#include "components/elided_label.h"
#include "components/file_list.h"
#include "components/flow_layout.h"
#include "components/labels.h"
#include "components/status_line.h"
#include "components/tool_header.h"
#include "components/tool_page.h"
#include "models/file_text.h"
#include "platform/fonts.h"
#include "platform/icons.h"
#include "theme/theme.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zorbel {

namespace {

struct ToolTexts {
    const char* label;
    const char* icon;
    const char* title;
    const char* description;
    const char* empty;
    const char* listIcon;
    const char* buttons[3];
    const char* buttonIcons[3];
};

// In PdfToolMode order.
const ToolTexts toolTexts[4] = {
    {"Imágenes a PDF",
     "add_photo_alternate",
     "Crear PDF desde imágenes",
     "Selecciona imágenes JPG, PNG, WEBP o BMP y crea un PDF localmente.",
     "Imágenes seleccionadas",
     "image",
     {"Seleccionar imágenes", "Crear PDF", "Limpiar"},
     {"add_photo_alternate", "picture_as_pdf", "cleaning_services"}},
    {"Unir PDFs",
     "merge",
     "Unir PDFs",
     "Agrega PDFs desde cualquier carpeta, ordena la lista y crea un único documento.",
     "PDFs seleccionados",
     "picture_as_pdf",
     {"Agregar PDFs", "Unir PDFs", "Limpiar"},
     {"picture_as_pdf", "merge", "cleaning_services"}},
    {"Extraer páginas",
     "content_cut",
     "Extraer páginas",
     "Ejemplo: 1,3,5-8. Se creará un nuevo PDF solo con esas páginas.",
     "PDF seleccionado",
     "picture_as_pdf",
     {"Seleccionar PDF", "Extraer", "Limpiar"},
     {"picture_as_pdf", "content_cut", "cleaning_services"}},
    {"Separar PDF",
     "call_split",
     "Separar PDF",
     "Crea un PDF individual por cada página del documento seleccionado.",
     "PDF seleccionado",
     "picture_as_pdf",
     {"Seleccionar PDF", "Separar", "Limpiar"},
     {"picture_as_pdf", "call_split", "cleaning_services"}},
};

QString u(const char* text) {
    return QString::fromUtf8(text);
}

// Dragging a merge row: how close to the list's edge the pointer scrolls it, and how far and
// how often.
constexpr int autoScrollZone = 36;
constexpr int autoScrollStepPixels = 14;
constexpr int autoScrollIntervalMs = 30;

} // namespace

// ---------------------------------------------------------------------------------------------
// Screen

PdfScreen::PdfScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pdfScreen"));
    session_ = new PdfSession(this);
    session_->setDialogParent(this);
    QVBoxLayout* layout = makeToolPage(this, programHeaderIcon(), QStringLiteral("Zorbel PDF"),
                                       QStringLiteral("Herramientas PDF offline"));

    // Tool selector.
    auto* selector = new QWidget(this);
    auto* selectorFlow = new FlowLayout(selector, 10, 10);
    selectorFlow->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        const auto value = PdfToolMode(i);
        modeButtons_[i] = makeOutlinedButton(u(toolTexts[i].label),
                                             QString::fromLatin1(toolTexts[i].icon), selector);
        connect(modeButtons_[i], &QPushButton::clicked, this,
                [this, value] { session_->setMode(value); });
        selectorFlow->addWidget(modeButtons_[i]);
    }
    layout->addWidget(selector);

    // Tool panels.
    panels_ = new QStackedWidget(this);
    for (int i = 0; i < 4; ++i)
        panels_->addWidget(makePanel(PdfToolMode(i)));
    layout->addWidget(panels_, 1);

    // Status bar.
    statusLine_ = new StatusLine(QStringLiteral("Abrir ubicación"), this);
    connect(statusLine_, &StatusLine::openRequested, session_, &PdfSession::openOutputFolder);
    layout->addWidget(statusLine_);

    // Ctrl+O: the shown tool's add action; Enter in "Páginas" extracts.
    const QKeySequence open(Qt::CTRL | Qt::Key_O);
    auto* openShortcut = new QShortcut(open, this);
    connect(openShortcut, &QShortcut::activated, this,
            [this] { actions_[int(session_->mode)][0]->click(); });
    for (auto& toolActions : actions_)
        toolActions[0]->setToolTip(shortcutTip(toolActions[0]->text(), open));
    connect(pagesInput_, &QLineEdit::returnPressed, actions_[int(PdfToolMode::extractPages)][1],
            &QPushButton::click);

    autoScroll_ = new QTimer(this);
    autoScroll_->setInterval(autoScrollIntervalMs);
    connect(autoScroll_, &QTimer::timeout, this, &PdfScreen::autoScrollStep);
    // The gaps between merge rows and the space below them follow a row drag too (for the
    // scrolling), without taking the drop.
    QWidget* mergeContent = lists_[int(PdfToolMode::mergePdf)].card->content();
    mergeContent->setAcceptDrops(true);
    mergeContent->installEventFilter(this);

    connect(session_, &PdfSession::changed, this, &PdfScreen::refresh);
    refresh();
}

QScrollArea* PdfScreen::mergeScrollArea() const {
    return lists_[int(PdfToolMode::mergePdf)].card->scrollArea();
}

bool PdfScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lists_[int(PdfToolMode::mergePdf)].card->content() &&
        (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!drag->mimeData()->hasFormat(MergeRow::mimeType))
            return false;
        if (event->type() == QEvent::DragEnter)
            drag->acceptProposedAction(); // keeps the move events coming
        else
            drag->ignore(); // no drop here
        mergeDragMoved(drag->mimeData()->data(MergeRow::mimeType).toInt(),
                       static_cast<QWidget*>(watched)->mapToGlobal(drag->position().toPoint()));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PdfScreen::mergeDragMoved(int from, const QPoint& globalPos) {
    dragFrom_ = from;
    dragAt_ = globalPos;
    showDropMarker();
    const QWidget* viewport = mergeScrollArea()->viewport();
    const QPoint at = viewport->mapFromGlobal(globalPos);
    // A short list keeps a middle band where nothing scrolls.
    const int zone = std::min(autoScrollZone, viewport->height() / 4);
    int direction = 0;
    if (at.x() >= 0 && at.x() < viewport->width()) {
        if (at.y() < zone)
            direction = -1;
        else if (at.y() >= viewport->height() - zone)
            direction = 1;
    }
    autoScrollDirection_ = direction;
    if (direction == 0)
        autoScroll_->stop();
    else if (!autoScroll_->isActive())
        autoScroll_->start();
}

void PdfScreen::mergeDragEnded() {
    autoScroll_->stop();
    autoScrollDirection_ = 0;
    dragFrom_ = -1;
    for (MergeRow* row : mergeRows_)
        row->setDropMarker(0);
}

// The row under the pointer shows the marker on the side where the entry would land: moving
// an entry down puts it after the target row, moving it up puts it before.
void PdfScreen::showDropMarker() {
    for (int i = 0; i < int(mergeRows_.size()); ++i) {
        MergeRow* row = mergeRows_[size_t(i)];
        const bool under = QRect(row->mapToGlobal(QPoint(0, 0)), row->size()).contains(dragAt_);
        row->setDropMarker(under && dragFrom_ >= 0 && i != dragFrom_ ? (dragFrom_ < i ? 1 : -1)
                                                                     : 0);
    }
}

void PdfScreen::autoScrollStep() {
    QScrollBar* bar = mergeScrollArea()->verticalScrollBar();
    bar->setValue(bar->value() + autoScrollDirection_ * autoScrollStepPixels);
    showDropMarker(); // other rows pass under a pointer that holds still
}

PdfScreen::~PdfScreen() = default;

QWidget* PdfScreen::makePanel(PdfToolMode tool) {
    const ToolTexts& texts = toolTexts[int(tool)];
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* upper = new Card(panel);
    auto* upperColumn = new QVBoxLayout(upper);
    upperColumn->setContentsMargins(20, 18, 20, 18);
    upperColumn->setSpacing(12);
    upperColumn->addWidget(makeLabel(u(texts.title), theme::white, 18, QFont::Bold, upper));
    auto* description = makeLabel(u(texts.description), theme::mutedText, 14, QFont::Normal, upper);
    description->setWordWrap(true);
    upperColumn->addWidget(description);

    if (tool == PdfToolMode::mergePdf) {
        dropZone_ =
            new DropZone(QStringLiteral("upload_file"), QStringLiteral("Arrastra PDFs aquí"),
                         QStringLiteral("o haz clic para seleccionarlos"), upper);
        dropZone_->onEnter = [this] { session_->dragEntered(); };
        dropZone_->onLeave = [this] { session_->dragExited(); };
        dropZone_->onDrop = [this](const QStringList& paths) { session_->filesDropped(paths); };
        dropZone_->onClick = [this] { session_->selectPdfs(true); };
        upperColumn->addWidget(dropZone_);

        overview_ = new QWidget(upper);
        auto* line = new QHBoxLayout(overview_);
        line->setContentsMargins(2, 0, 2, 0);
        line->setSpacing(10);
        line->addWidget(
            makeIconLabel(QStringLiteral("analytics"), theme::iconAccent, 20, overview_));
        overviewCounts_ = makeLabel({}, theme::white, 13, QFont::DemiBold, overview_);
        line->addWidget(overviewCounts_);
        overviewPages_ = makeLabel({}, theme::white, 13, QFont::Normal, overview_);
        line->addWidget(overviewPages_);
        overviewSize_ = makeLabel({}, theme::white, 13, QFont::Normal, overview_);
        line->addWidget(overviewSize_);
        overviewSelection_ = new ElidedLabel({}, 1, theme::mutedText, 13, QFont::Normal, overview_);
        overviewSelection_->setFont(literalFont(overviewSelection_->font()));
        line->addWidget(overviewSelection_, 1);
        upperColumn->addWidget(overview_);
    } else if (tool == PdfToolMode::extractPages) {
        upperColumn->addWidget(
            makeLabel(QStringLiteral("Páginas"), theme::mutedText, 12, QFont::Medium, upper));
        pagesInput_ = new QLineEdit(upper);
        pagesInput_->setPlaceholderText(QStringLiteral("Ejemplo: 1,3,5-8"));
        pagesInput_->setAccessibleName(QStringLiteral("Páginas"));
        connect(pagesInput_, &QLineEdit::textEdited, session_, &PdfSession::setPageSelection);
        upperColumn->addWidget(pagesInput_);
    }

    auto* buttons = new QWidget(upper);
    auto* buttonFlow = new FlowLayout(buttons, 10, 10);
    buttonFlow->setContentsMargins(0, 0, 0, 0);
    for (int b = 0; b < 3; ++b) {
        QPushButton* button =
            b == 0 ? makeFilledButton(u(texts.buttons[b]),
                                      QString::fromLatin1(texts.buttonIcons[b]), buttons)
                   : makeOutlinedButton(u(texts.buttons[b]),
                                        QString::fromLatin1(texts.buttonIcons[b]), buttons);
        actions_[int(tool)][b] = button;
        buttonFlow->addWidget(button);
    }
    upperColumn->addWidget(buttons);
    column->addWidget(upper);

    QPushButton* const* act = actions_[int(tool)];
    PdfSession* session = session_;
    switch (tool) {
    case PdfToolMode::imagesToPdf:
        connect(act[0], &QPushButton::clicked, session, &PdfSession::selectImages);
        connect(act[1], &QPushButton::clicked, session, &PdfSession::createPdfFromImages);
        break;
    case PdfToolMode::mergePdf:
        connect(act[0], &QPushButton::clicked, session, [session] { session->selectPdfs(true); });
        connect(act[1], &QPushButton::clicked, session, &PdfSession::mergePdfs);
        break;
    case PdfToolMode::extractPages:
        connect(act[0], &QPushButton::clicked, session, [session] { session->selectPdfs(false); });
        connect(act[1], &QPushButton::clicked, session, &PdfSession::extractPages);
        break;
    case PdfToolMode::splitPdf:
        connect(act[0], &QPushButton::clicked, session, [session] { session->selectPdfs(false); });
        connect(act[1], &QPushButton::clicked, session, &PdfSession::splitPdf);
        break;
    }
    connect(act[2], &QPushButton::clicked, session, &PdfSession::clear);

    // The list card: merge rows are cards of their own, the other rows share dividers.
    const bool merge = tool == PdfToolMode::mergePdf;
    lists_[int(tool)].card = new FileListCard(u(texts.empty), theme::sectionLabelText, !merge,
                                              merge ? theme::mergeRowGap : 0, panel);
    column->addWidget(lists_[int(tool)].card, 1);
    return panel;
}

int PdfScreen::listRowCount(PdfToolMode tool) const {
    return lists_[int(tool)].card->rowCount();
}

QLabel* PdfScreen::emptyListLabel(PdfToolMode tool) const {
    return lists_[int(tool)].card->emptyLabel();
}

ProgressRing* PdfScreen::progressRing() const {
    return statusLine_->progressRing();
}

ElidedLabel* PdfScreen::statusLabel() const {
    return statusLine_->label();
}

QPushButton* PdfScreen::openLocationButton() const {
    return statusLine_->openButton();
}

MergeRow* PdfScreen::mergeRow(int index) const {
    return index >= 0 && index < int(mergeRows_.size()) ? mergeRows_[size_t(index)] : nullptr;
}

void PdfScreen::refresh() {
    const PdfSession& state = *session_;
    panels_->setCurrentIndex(int(state.mode));
    for (int i = 0; i < 4; ++i) {
        setButtonFilled(modeButtons_[i], PdfToolMode(i) == state.mode);
        modeButtons_[i]->setEnabled(!state.busy);
    }
    const bool hasImages = !state.images.isEmpty();
    const bool hasPdf = !state.selectedPdf.isEmpty();
    const bool enabled[4][3] = {
        {true, hasImages, hasImages},
        {true, state.mergeFiles.size() >= 2, !state.mergeFiles.isEmpty()},
        {true, hasPdf, hasPdf},
        {true, hasPdf, hasPdf},
    };
    for (int t = 0; t < 4; ++t)
        for (int b = 0; b < 3; ++b)
            actions_[t][b]->setEnabled(!state.busy && enabled[t][b]);

    dropZone_->setHighlighted(state.dragging);
    if (pagesInput_->text() != state.pageSelection)
        pagesInput_->setText(state.pageSelection);
    pagesInput_->setEnabled(!state.busy);

    overview_->setVisible(!state.mergeFiles.isEmpty());
    const PdfMergeOverview summary = state.mergeOverview();
    overviewCounts_->setText(QStringLiteral("%1 archivo(s)").arg(summary.fileCount));
    overviewPages_->setText(QStringLiteral("%1 página(s)").arg(summary.totalPages));
    overviewSize_->setText(summary.totalSize);
    overviewSelection_->setText(summary.selectedName + QStringLiteral(" • ") +
                                summary.selectedDetails);

    const QStringList single = hasPdf ? QStringList{state.selectedPdf} : QStringList();
    rebuildList(PdfToolMode::imagesToPdf, state.images);
    // While a row is dragged its widget stays: the drag runs inside that row's own handler.
    // The rows are rebuilt once the drag is over.
    if (!draggedRow)
        rebuildList(PdfToolMode::mergePdf, state.mergeFiles);
    rebuildList(PdfToolMode::extractPages, single);
    rebuildList(PdfToolMode::splitPdf, single);
    for (int i = 0; i < int(std::min(mergeRows_.size(), size_t(state.mergeFiles.size()))); ++i) {
        MergeRow* row = mergeRows_[size_t(i)];
        row->setSelected(state.selectedMergeIndex && *state.selectedMergeIndex == i);
        row->setHandleDimmed(draggedRow && *draggedRow == i);
        row->setDetails(state.mergeDetails(state.mergeFiles[i]),
                        !state.fileProblem(state.mergeFiles[i]).isEmpty());
    }
    // The picked PDF's row says why it cannot be used instead of its path.
    for (const PdfToolMode tool : {PdfToolMode::extractPages, PdfToolMode::splitPdf}) {
        FileRow* row = pickedRows_[int(tool)];
        if (!row)
            continue;
        const QString problem = state.fileProblem(state.selectedPdf);
        row->subtitle()->setText(problem.isEmpty() ? state.selectedPdf : problem);
        row->subtitle()->setColor(problem.isEmpty() ? theme::sectionLabelText : theme::errorRed);
        row->setToolTip(problem);
    }

    const bool busyStarts = state.busy && !shownBusy_;
    shownBusy_ = state.busy;
    statusLine_->setBusy(state.busy);
    statusLine_->setText(state.status);
    statusLine_->setOpenPath(state.lastOutputPath);
    // Work is handed to the pool right after this: paint the busy state and the working status
    // now, so they show at once even when the machine is loaded.
    if (busyStarts && isVisible())
        repaint();
}

void PdfScreen::rebuildList(PdfToolMode tool, const QStringList& entries) {
    ToolList& list = lists_[int(tool)];
    if (list.built && list.shown == entries)
        return;
    list.built = true;
    list.shown = entries;
    if (tool == PdfToolMode::mergePdf)
        mergeRows_.clear();
    list.card->clearRows();
    pickedRows_[int(tool)] = nullptr;
    for (int i = 0; i < entries.size(); ++i) {
        if (tool == PdfToolMode::mergePdf) {
            auto* row = new MergeRow(this, i, list.card->content());
            row->title()->setText(fileNameOf(entries[i]));
            mergeRows_.push_back(row);
            list.card->addRow(row);
            continue;
        }
        auto* row = new FileRow(QString::fromLatin1(toolTexts[int(tool)].listIcon),
                                fileNameOf(entries[i]), entries[i], list.card->content());
        pickedRows_[int(tool)] = row;
        list.card->addRow(row);
    }
    list.card->endRows();
}

// ---------------------------------------------------------------------------------------------
// Merge rows

const QString MergeRow::mimeType = QStringLiteral("application/x-zorbel-merge-row");

MergeRow::MergeRow(PdfScreen* screen, int index, QWidget* parent)
    : QWidget(parent), screen_(screen), index_(index) {
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(10, 8, 8, 8);
    line->setSpacing(10);
    handle_ = new QLabel(this);
    handle_->setFixedSize(28, 28);
    handle_->setAlignment(Qt::AlignCenter);
    handle_->setCursor(Qt::OpenHandCursor);
    handle_->setToolTip(QStringLiteral("Arrastra para ordenar"));
    line->addWidget(handle_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new ElidedLabel({}, 1, theme::white, 14, QFont::DemiBold, this);
    subtitle_ = new ElidedLabel({}, 1, theme::mutedText, 12, QFont::Normal, this);
    title_->setFont(literalFont(title_->font()));
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    line->addLayout(texts, 1);
    QToolButton* remove = makeIconButton(QStringLiteral("close"), QStringLiteral("Quitar"), this);
    connect(remove, &QToolButton::clicked, this, [this] {
        if (screen_)
            screen_->session().removeMergePdf(index_);
    });
    remove_ = remove;
    line->addWidget(remove);
    setHandleDimmed(false);
}

void MergeRow::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

void MergeRow::setHandleDimmed(bool dimmed) {
    if (dimmed_ == dimmed && !handle_->pixmap().isNull())
        return;
    dimmed_ = dimmed;
    handle_->setPixmap(
        Icons::pixmap(QStringLiteral("drag_indicator"),
                      theme::color(dimmed ? theme::dragHandleDragging : theme::dragHandle), 22));
}

void MergeRow::setDropMarker(int edge) {
    if (dropMarker_ == edge)
        return;
    dropMarker_ = edge;
    update();
}

void MergeRow::setDetails(const QString& text, bool problem) {
    if (subtitle_->text() != text)
        subtitle_->setText(text);
    subtitle_->setColor(problem ? theme::errorRed : theme::mutedText);
    setToolTip(problem ? text : QString());
}

QPixmap MergeRow::floatingLabel(const QString& text) {
    QFont font = QApplication::font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideMiddle, 360);
    const QSize size(metrics.horizontalAdvance(shown) + 28, metrics.height() + 16);
    const qreal ratio = 2.0;
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme::color(theme::mergeRowSelectedBorder), 1));
    painter.setBrush(theme::color(theme::floatingLabelFill));
    painter.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 10, 10);
    painter.setPen(theme::color(theme::white));
    painter.setFont(font);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, shown);
    return pixmap;
}

void MergeRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(
        QPen(theme::color(selected_ ? theme::mergeRowSelectedBorder : theme::mergeRowBorder), 1));
    // The tinted selection is drawn over the dark fill, so the row stays opaque.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(theme::color(theme::mergeRowFill));
    painter.drawRoundedRect(box, theme::mergeRowRadius, theme::mergeRowRadius);
    if (selected_) {
        painter.setBrush(theme::color(theme::mergeRowSelectedFill));
        painter.drawRoundedRect(box, theme::mergeRowRadius, theme::mergeRowRadius);
    }
    if (dropMarker_ != 0) {
        // The landing line, on the edge that faces the gap the entry would take.
        const qreal thickness = 3;
        const qreal y = dropMarker_ < 0 ? 0 : height() - thickness;
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::color(theme::dragHandle));
        painter.drawRoundedRect(
            QRectF(theme::mergeRowRadius, y, width() - 2 * theme::mergeRowRadius, thickness), 1.5,
            1.5);
    }
}

void MergeRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = true;
    pressAt_ = event->position().toPoint();
    pressedOnHandle_ = handle_->geometry().contains(pressAt_);
    event->accept();
}

void MergeRow::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !pressedOnHandle_ || !(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    if ((event->position().toPoint() - pressAt_).manhattanLength() <
        QApplication::startDragDistance())
        return;
    pressed_ = false;
    startDrag();
}

void MergeRow::mouseReleaseEvent(QMouseEvent* event) {
    if (pressed_ && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()) && screen_)
        screen_->session().selectMergePdf(index_);
    pressed_ = false;
    QWidget::mouseReleaseEvent(event);
}

void MergeRow::startDrag() {
    if (!screen_)
        return;
    // Owned by the screen: the drop may rebuild the rows.
    auto* drag = new QDrag(screen_.data());
    auto* mime = new QMimeData;
    mime->setData(mimeType, QByteArray::number(index_));
    drag->setMimeData(mime);
    const QPixmap label = floatingLabel(title_->text());
    drag->setPixmap(label);
    drag->setHotSpot(QPoint(-12, int(label.deviceIndependentSize().height() / 2)));
    QPointer<PdfScreen> screen = screen_;
    screen->draggedRow = index_;
    screen->refresh();
    const QPointer<QDrag> dragGuard(drag);
    drag->exec(Qt::MoveAction);
    if (dragGuard)
        dragGuard->deleteLater();
    // Only the screen is touched from here on: refreshing it rebuilds the rows, this one too.
    if (screen) {
        screen->mergeDragEnded();
        screen->draggedRow.reset();
        screen->refresh();
    }
}

void MergeRow::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void MergeRow::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasFormat(mimeType)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (screen_)
        screen_->mergeDragMoved(event->mimeData()->data(mimeType).toInt(),
                                mapToGlobal(event->position().toPoint()));
}

void MergeRow::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasFormat(mimeType) || !screen_) {
        event->ignore();
        return;
    }
    bool ok = false;
    const int from = event->mimeData()->data(mimeType).toInt(&ok);
    event->acceptProposedAction();
    if (ok && from != index_)
        screen_->session().moveMergePdf(from, index_);
}

} // namespace zorbel
