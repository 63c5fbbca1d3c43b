// Times one annotation edit on a 1920 × 1080 capture, from the end of the gesture (release of
// a drag, press of a click) to the editor preview painted, for every tool of the table, inside
// a window the size of a maximised Snip screen's editor. Between edits the event loop runs for
// 250 ms, the pace of the next gesture, so the background work of an edit (the PNG bytes, the
// next snapshot buffer) runs as it does in use.
// Usage: zorbel-edit-probe [RUNS]
// Prints "tool=NAME ms=V" per edit, then "png_encode_ms=V": what re-encoding the whole image
// as PNG, which no edit waits for, takes once.

#include "app/theme.h"
#include "imaging/codec.h"
#include "modules/snip/annotation_tools.h"
#include "modules/snip/snip_edit_session.h"
#include "modules/snip/snip_editor_ops.h"
#include "modules/snip/snip_editor_view.h"
#include "modules/snip/snip_editor_widgets.h"
#include "platform/memory.h"
#include "platform/platform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <cstdio>

using namespace zorbel;

namespace {

// A desktop-like picture: smooth bands with fine detail, so the PNG encoder has real work.
QImage desktop() {
    QImage image(1920, 1080, QImage::Format_RGBA8888);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random.bounded(24));
            row[4 * x] = uchar((x / 8 + noise) & 0xFF);
            row[4 * x + 1] = uchar((y / 4 + noise) & 0xFF);
            row[4 * x + 2] = uchar(((x + y) / 16) & 0xFF);
            row[4 * x + 3] = 255;
        }
    }
    return image;
}

// Answers every label prompt at once, as a user who types the same label each time.
class FixedTextPrompt final : public TextPrompt {
public:
    std::optional<QString> askText(const QPointer<QWidget>&, const QString&, const QString&,
                                   const QString&) override {
        return QStringLiteral("Paso 1: revisar");
    }
};

void pump(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    setUpProcess(); // as the program does at start-up
    QApplication app(argc, argv);
    theme::apply(app);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;

    Platform::setTextPrompt(std::make_unique<FixedTextPrompt>());
    SnipSessionState state;
    SnipEditSession edit(state);
    SnipEditorView editor(edit);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(editor.toolBar());
    layout->addWidget(editor.preview(), 1);
    // The content area of a maximised window on a 1920 × 1080 display, less the header and
    // the action rows around the editor.
    window.resize(1620, 760);
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::AllEvents, 20);

    const QImage capture = desktop();
    edit.startEditing(capture, imaging::encodePng(capture));
    pump(200);

    EditorPreview* preview = editor.preview();
    const auto at = [&](QPointF pixel) {
        return snipedit::toCanvas(pixel, *preview->previewRect(), edit.editImage->size());
    };
    // Every tool of the table, drag tools first, then click tools, then those that ask for a
    // text; each with a typical gesture, then highlight and blur again over the whole image as
    // the worst case.
    struct Case {
        QString name;
        const snipedit::AnnotationTool* tool;
        QPointF a, b;
    };
    const QHash<QString, std::pair<QPointF, QPointF>> typical{
        {QStringLiteral("arrow"), {{200, 200}, {1500, 900}}},
        {QStringLiteral("rectangle"), {{100, 100}, {1800, 1000}}},
        {QStringLiteral("highlight"), {{400, 300}, {900, 340}}},
        {QStringLiteral("blur"), {{1200, 600}, {1600, 800}}},
        {QStringLiteral("number"), {{960, 540}, {960, 540}}},
        {QStringLiteral("text"), {{300, 300}, {300, 300}}},
    };
    QList<Case> cases;
    for (const auto gesture :
         {snipedit::Gesture::drag, snipedit::Gesture::click, snipedit::Gesture::clickThenText})
        for (const snipedit::AnnotationTool& tool : snipedit::annotationTools()) {
            if (tool.gesture != gesture)
                continue;
            const QString name = QString::fromLatin1(tool.name);
            // A tool without a typical gesture of its own: a 400 × 200 drag, or a click.
            const auto [a, b] = typical.value(
                name, tool.editsOnPress() ? std::pair{QPointF(960, 540), QPointF(960, 540)}
                                          : std::pair{QPointF(760, 440), QPointF(1160, 640)});
            cases.append({name, &tool, a, b});
        }
    for (const char* name : {"highlight", "blur"})
        if (const auto* tool = snipedit::annotationToolNamed(QString::fromLatin1(name)))
            cases.append(
                {QString::fromLatin1(name) + QStringLiteral("-all"), tool, {0, 0}, {1919, 1079}});
    for (const Case& c : cases) {
        edit.selectTool(c.tool->id);
        pump(250); // the click on the tool button, a moment before the gesture
        for (int run = 0; run < runs; ++run) {
            const QPointF shift(run % 5, run % 7);
            QElapsedTimer clock;
            if (c.tool->editsOnPress()) {
                clock.start();
                preview->pointerPressed(at(c.a + shift));
            } else {
                preview->pointerPressed(at(c.a + shift));
                preview->pointerMoved(at(c.a + shift) + QPointF(20, 20));
                preview->pointerMoved(at(c.b - shift));
                clock.start();
                preview->pointerReleased();
            }
            preview->repaint();
            std::printf("tool=%s ms=%.3f\n", qPrintable(c.name),
                        double(clock.nsecsElapsed()) / 1e6);
            std::fflush(stdout);
            pump(250); // the next gesture: the background work runs meanwhile
        }
    }
    QElapsedTimer clock;
    clock.start();
    const QByteArray png = imaging::encodePng(*edit.editImage);
    std::printf("png_encode_ms=%.3f\n", double(clock.nsecsElapsed()) / 1e6);
    while (edit.backgroundWorkPending())
        pump(20);
    return png.isEmpty() ? 1 : 0;
}
