// Times the compress screen's comparison dialog: from the click that opens it to both panes
// painted with a picture (the reduced decode), and on to both panes holding the full
// resolution, for one original and its compressed JPEG. The dialog is opened over a window the
// size of the maximised program, as the compress screen opens it.
// Usage: zorbel-compare-probe RUNS ORIGINAL COMPRESSED
// Prints "shown_ms=V full_ms=V" per run.

#include "app/theme.h"
#include "modules/compress/compare_dialog.h"
#include "platform/memory.h"
#include "services/jobs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QWidget>
#include <QWindow>
#include <cstdio>

using namespace zorbel;

namespace {

// Runs the event loop until `ready` holds; false after 30 s.
template <typename Ready> bool pumpUntil(Ready ready) {
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (clock.elapsed() > 30000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    setUpProcess(); // as the program does at start-up
    QApplication app(argc, argv);
    theme::apply(app);
    if (argc != 4) {
        std::fprintf(stderr, "usage: zorbel-compare-probe RUNS ORIGINAL COMPRESSED\n");
        return 2;
    }
    const int runs = std::max(1, atoi(argv[1]));
    const QString original = QString::fromLocal8Bit(argv[2]);
    const QString compressed = QString::fromLocal8Bit(argv[3]);

    QWidget window;
    window.resize(1920, 1080);
    window.show();
    if (!pumpUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }))
        return 1;

    CompressResult result;
    result.name = QFileInfo(original).fileName();
    result.originalBytes = QFileInfo(original).size();
    result.compressedBytes = QFileInfo(compressed).size();
    result.outputPath = compressed;
    result.ok = true;
    result.kind = kinds::photo;

    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        auto* dialog = new CompareDialog(original, result, &window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        ZoomPanView* views[] = {dialog->originalView(), dialog->compressedView()};
        // A pane counts as shown once its picture is in and the next frame has been painted.
        const auto shown = [&] {
            for (ZoomPanView* view : views) {
                if (!view->hasImage())
                    return false;
            }
            return true;
        };
        if (!pumpUntil(shown)) {
            std::fprintf(stderr, "the panes never showed a picture\n");
            return 1;
        }
        for (ZoomPanView* view : views)
            view->viewport()->repaint();
        const qint64 shownMs = clock.elapsed();
        const bool full = pumpUntil(
            [&] { return views[0]->hasFullResolution() && views[1]->hasFullResolution(); });
        const qint64 fullMs = clock.elapsed();
        if (!full) {
            std::fprintf(stderr, "the full resolution never came\n");
            return 1;
        }
        std::printf("shown_ms=%lld full_ms=%lld\n", static_cast<long long>(shownMs),
                    static_cast<long long>(fullMs));
        std::fflush(stdout);
        dialog->close();
        // The pace of the next click; lets the closed dialog's memory go.
        QElapsedTimer pause;
        pause.start();
        pumpUntil([&] { return pause.elapsed() >= 300; });
    }
    JobRunner::shutdown();
    return 0;
}
