// Times a Snip capture on the real X display: from the end of the 260 ms wait with the window
// hidden to the selection overlay painted and flushed, for RUNS captures of the whole desktop,
// each cancelled with Escape. Also prints how much of that is the fixed 80 ms wait(s).
// Usage: zorbel-snip-capture-probe [RUNS] [restored]
// With "restored" the window starts at 1180 × 760 instead of maximised, which spares the
// capture its wait after leaving the maximised state.

#include "app/main_window.h"
#include "modules/snip/capture_service.h"
#include "modules/snip/desktop_capture_overlay.h"
#include "modules/snip/snip_screen.h"
#include "platform/memory.h"
#include "platform/platform.h"
#include "platform/window_manager_widget.h"
#include "theme/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace zorbel;

int main(int argc, char** argv) {
    setUpProcess(); // as the program does at start-up
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const bool restored = argc > 2 && std::strcmp(argv[2], "restored") == 0;

    MainWindow window;
    Platform::setWindowManager(std::make_unique<QtWindowManager>(&window));
    auto* screen = new SnipScreen(&window);
    window.resize(1180, 760);
    if (restored)
        window.show();
    else
        window.showMaximized();

    const QSize desktop = QGuiApplication::primaryScreen()->geometry().size();
    std::printf("desktop: %dx%d\n", desktop.width(), desktop.height());
    {
        // The parts on their own: the copy of the desktop and the overlay's layers.
        QElapsedTimer part;
        part.start();
        const QImage frozen = captureRegionScreenImage(0, 0, desktop.width(), desktop.height());
        const double captureMs = part.nsecsElapsed() / 1e6;
        part.restart();
        const OverlayPictures pictures = prepareOverlayPictures(frozen);
        std::printf("desktop copy alone: %.1f ms; overlay layers alone: %.1f ms\n", captureMs,
                    part.nsecsElapsed() / 1e6);
    }

    std::vector<double> figures;
    QElapsedTimer clock;
    int run = 0;
    std::vector<double> copies, layers;
    QObject::connect(screen, &SnipScreen::captureWaitEnded, [&] { clock.start(); });
    QObject::connect(screen, &SnipScreen::overlayPainted, [&] {
        // The frame reaches the X server once the paint's flush has run.
        QTimer::singleShot(0, [&] {
            const double ms = clock.nsecsElapsed() / 1e6;
            figures.push_back(ms);
            std::printf("run %d: %.1f ms\n", run + 1, ms);
            std::fflush(stdout);
            if (DesktopCaptureOverlay* overlay = screen->overlay())
                overlay->escapePressed();
            QTimer::singleShot(600, [&] {
                // The parts on their own, warm, between two runs.
                QElapsedTimer part;
                part.start();
                const QImage frozen =
                    captureRegionScreenImage(0, 0, desktop.width(), desktop.height());
                copies.push_back(part.nsecsElapsed() / 1e6);
                part.restart();
                prepareOverlayPictures(frozen);
                layers.push_back(part.nsecsElapsed() / 1e6);
                if (++run < runs)
                    screen->session()->startAreaCapture();
                else
                    QApplication::quit();
            });
        });
    });
    QTimer::singleShot(1500, [&] { screen->session()->startAreaCapture(); });
    QTimer::singleShot(60000, [] {
        std::fprintf(stderr, "No se completaron las capturas en 60 s.\n");
        QApplication::exit(1);
    });
    const int status = app.exec();
    if (figures.empty())
        return status ? status : 1;
    std::sort(figures.begin(), figures.end());
    std::sort(copies.begin(), copies.end());
    std::sort(layers.begin(), layers.end());
    std::printf("parts on their own (median): desktop copy %.1f ms, overlay layers %.1f ms\n",
                copies[copies.size() / 2], layers[layers.size() / 2]);
    std::printf("capture to overlay painted: min %.1f ms, median %.1f ms, max %.1f ms "
                "(of which %d ms are fixed waits)\n",
                figures.front(), figures[figures.size() / 2], figures.back(),
                theme::captureSettleWaitMs * (restored ? 1 : 2));
    return status;
}
