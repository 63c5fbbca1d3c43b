// Launches the program on an empty X display and watches the screen to time its start-up:
// the splash's first painted frame, the shell replacing it, and the memory held once idle.
// Usage: zorbel-startup-probe [--idle-ms N] PROGRAM [ARGUMENTS...]

#include "theme/theme.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace {

constexpr int pollMs = 2;
constexpr int firstFrameTimeoutMs = 10000;
constexpr int shellTimeoutMs = 15000;
constexpr int clearScreenTimeoutMs = 2000;

QRgb pixelAt(QScreen* screen, const QPoint& point) {
    const QPixmap pixmap = screen->grabWindow(0, point.x(), point.y(), 1, 1);
    return pixmap.isNull() ? 0 : pixmap.toImage().pixel(0, 0);
}

// The splash's page background (#0B1020) and its glow are clearly blue; the empty root is
// black and the window's pre-paint fill (#101018) is almost grey.
bool isSplashColour(QRgb c) {
    return qBlue(c) >= 28 && qBlue(c) >= qRed(c) + 15;
}

bool isBlack(QRgb c) {
    return qRed(c) + qGreen(c) + qBlue(c) <= 6;
}

// The translucent sidebar fill over the page background, as the shell composes it.
QRgb sidebarColour() {
    const QColor fill = zorbel::theme::color(zorbel::theme::sidebarFill);
    const QColor page = zorbel::theme::color(zorbel::theme::pageBackground);
    const double a = fill.alphaF();
    auto mix = [a](int top, int bottom) { return qRound(a * top + (1.0 - a) * bottom); };
    return qRgb(mix(fill.red(), page.red()), mix(fill.green(), page.green()),
                mix(fill.blue(), page.blue()));
}

bool closeTo(QRgb a, QRgb b, int tolerance) {
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

QString describe(QRgb c) {
    return QStringLiteral("rgb(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// VmRSS of a process in MB, or a negative value when it cannot be read.
double residentMegabytes(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1.0;
    // /proc files report a size of 0, so read them whole rather than testing atEnd().
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("VmRSS:")) {
            bool ok = false;
            const double kilobytes = line.mid(6).trimmed().split(' ').value(0).toDouble(&ok);
            return ok ? kilobytes / 1024.0 : -1.0;
        }
    }
    return -1.0;
}

class Probe {
public:
    Probe(QScreen* screen, QString program, QStringList arguments, int idleMs)
        : screen_(screen), program_(std::move(program)), arguments_(std::move(arguments)),
          idleMs_(idleMs), shellColour_(sidebarColour()) {
        // The window is maximised and centred: its centre holds the splash's glow, and the
        // empty middle of the sidebar only ever shows the sidebar fill.
        const QRect area = screen->availableGeometry();
        centre_ = area.center();
        shellPoints_ = {area.topLeft() + QPoint(130, 700), area.topLeft() + QPoint(200, 800)};
        poll_.setTimerType(Qt::PreciseTimer);
        poll_.setInterval(pollMs);
        process_.setProgram(program_);
        process_.setArguments(arguments_);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&process_, &QProcess::finished, [this](int code) {
            if (!done_)
                fail(QStringLiteral("the program exited with code %1 before the measurement "
                                    "was complete")
                         .arg(code));
        });
    }

    void start() { waitForEmptyScreen(); }

private:
    // Another window still on screen would be mistaken for the program's frames.
    void waitForEmptyScreen() {
        clock_.start();
        onTick([this] {
            if (isBlack(pixelAt(screen_, centre_))) {
                launch();
                return;
            }
            if (clock_.elapsed() > clearScreenTimeoutMs)
                fail(QStringLiteral("the screen is not empty at (%1,%2): %3")
                         .arg(centre_.x())
                         .arg(centre_.y())
                         .arg(describe(pixelAt(screen_, centre_))));
        });
    }

    void launch() {
        clock_.start();
        process_.start();
        if (!process_.waitForStarted(5000)) {
            fail(QStringLiteral("cannot start %1: %2").arg(program_, process_.errorString()));
            return;
        }
        onTick([this] {
            if (isSplashColour(pixelAt(screen_, centre_))) {
                firstFrameMs_ = clock_.elapsed();
                waitForShell();
            } else if (clock_.elapsed() > firstFrameTimeoutMs) {
                fail(QStringLiteral("no splash frame at the screen centre within %1 ms (%2)")
                         .arg(firstFrameTimeoutMs)
                         .arg(describe(pixelAt(screen_, centre_))));
            }
        });
    }

    void waitForShell() {
        // The sidebar's points must differ from the splash there, or the reading means nothing.
        for (const QPoint& point : shellPoints_) {
            const QRgb splash = pixelAt(screen_, point);
            if (closeTo(splash, shellColour_, 1)) {
                fail(QStringLiteral("the splash at (%1,%2) already looks like the sidebar (%3)")
                         .arg(point.x())
                         .arg(point.y())
                         .arg(describe(splash)));
                return;
            }
        }
        onTick([this] {
            bool shown = true;
            for (const QPoint& point : shellPoints_)
                shown = shown && closeTo(pixelAt(screen_, point), shellColour_, 1);
            if (shown) {
                shellMs_ = clock_.elapsed();
                poll_.stop();
                QTimer::singleShot(idleMs_, [this] { finish(); });
            } else if (clock_.elapsed() > shellTimeoutMs) {
                fail(QStringLiteral("the sidebar (%1) did not appear within %2 ms (%3)")
                         .arg(describe(shellColour_))
                         .arg(shellTimeoutMs)
                         .arg(describe(pixelAt(screen_, shellPoints_.first()))));
            }
        });
    }

    void finish() {
        const double rss = residentMegabytes(process_.processId());
        if (rss < 0) {
            fail(QStringLiteral("cannot read VmRSS of process %1").arg(process_.processId()));
            return;
        }
        std::printf("first_frame_ms=%lld\nshell_ms=%lld\nidle_rss_mb=%.1f\n",
                    static_cast<long long>(firstFrameMs_), static_cast<long long>(shellMs_), rss);
        std::fflush(stdout);
        stop(0);
    }

    void fail(const QString& message) {
        std::fprintf(stderr, "zorbel-startup-probe: %s\n", qPrintable(message));
        stop(1);
    }

    void stop(int code) {
        done_ = true;
        poll_.stop();
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(3000)) {
                process_.kill();
                process_.waitForFinished(1000);
            }
        }
        QCoreApplication::exit(code);
    }

    // Runs `check` every poll interval until the next stage replaces it.
    void onTick(std::function<void()> check) {
        QObject::disconnect(tick_);
        tick_ = QObject::connect(&poll_, &QTimer::timeout, std::move(check));
        poll_.start();
    }

    QScreen* screen_;
    QString program_;
    QStringList arguments_;
    int idleMs_;
    QRgb shellColour_;
    QPoint centre_;
    QList<QPoint> shellPoints_;
    QProcess process_;
    QTimer poll_;
    QMetaObject::Connection tick_;
    QElapsedTimer clock_;
    qint64 firstFrameMs_ = 0;
    qint64 shellMs_ = 0;
    bool done_ = false;
};

} // namespace

int main(int argc, char** argv) {
    // The screen is read back from the X server; without one there is nothing to watch.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "zorbel-startup-probe: needs an X display (DISPLAY is unset)\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times the program's first splash frame and shell, then reads its "
                       "memory once idle."));
    parser.addHelpOption();
    const QCommandLineOption idle(QStringLiteral("idle-ms"),
                                  QStringLiteral("Wait this long after the shell before reading "
                                                 "the memory (default 5000)."),
                                  QStringLiteral("ms"), QStringLiteral("5000"));
    parser.addOption(idle);
    parser.addPositionalArgument(QStringLiteral("program"), QStringLiteral("Program to start."),
                                 QStringLiteral("PROGRAM [ARGUMENTS...]"));
    parser.process(app);

    bool ok = false;
    const int idleMs = parser.value(idle).toInt(&ok);
    if (!ok || idleMs < 0) {
        std::fprintf(stderr, "zorbel-startup-probe: --idle-ms needs a number of milliseconds\n");
        return 2;
    }
    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        std::fprintf(stderr, "zorbel-startup-probe: no program given\n%s",
                     qPrintable(parser.helpText()));
        return 2;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "zorbel-startup-probe: no screen to watch\n");
        return 2;
    }

    const QString program = positional.takeFirst();
    Probe probe(screen, program, positional, idleMs);
    QTimer::singleShot(0, [&probe] { probe.start(); });
    return QGuiApplication::exec();
}
