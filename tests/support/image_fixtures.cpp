#include "support/image_fixtures.h"

#include "support/time_scale.h"

#include "imaging/codec.h"
#include "support/host_tools.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>

namespace zorbel::testing {

namespace {
QImage testPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uchar*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            row[4 * x] = uchar(x * 255 / std::max(1, width - 1));
            row[4 * x + 1] = uchar(y * 255 / std::max(1, height - 1));
            row[4 * x + 2] = uchar((x + y) % 256);
            row[4 * x + 3] = 255;
        }
    }
    QPainter painter(&image);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRect(width / 4, height / 4, width / 2, height / 2));
    return image;
}
} // namespace

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool writeTestJpeg(const QString& path, int width, int height, int quality) {
    return writeBytes(path, imaging::encodeJpeg(testPicture(width, height), quality));
}

bool writeTestPng(const QString& path, int width, int height) {
    return writeBytes(path, imaging::encodePng(testPicture(width, height)));
}

ToolRun runTool(const QString& program, const QStringList& args, int timeoutMs) {
    ToolRun run;
#ifdef Q_OS_WIN
    if (isHostProgram(program)) {
        const HostToolRun host = runHostTool(program, args, {}, scaledMs(timeoutMs));
        if (host.finished)
            run.exitCode = host.exitCode;
        run.out = host.out;
        run.err = host.err;
        return run;
    }
#endif
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(scaledMs(timeoutMs)) ||
        process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        run.err = process.readAllStandardError();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QString identifySize(const QString& path) {
    return QString::fromUtf8(runTool(QStringLiteral("identify"),
                                     {QStringLiteral("-format"), QStringLiteral("%wx%h"), path})
                                 .out)
        .trimmed();
}

} // namespace zorbel::testing
