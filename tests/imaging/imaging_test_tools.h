#pragma once

// Fixtures and outside oracles shared by the imaging tests: pictures made in memory, the
// reference JPEG tools (cjpeg, djpeg), ImageMagick and exiftool run as processes.

#include "support/host_tools.h"
#include "support/time_scale.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace zorbel::imaging::testing {

struct ToolResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a tool to its end. A tool that cannot start, or is still running after its time limit
// (then ended), fails the current test and gives exit code -1.
inline ToolResult runTool(const QString& program, const QStringList& arguments,
                          const QByteArray& input = {}) {
#ifdef Q_OS_WIN
    if (zorbel::testing::isHostProgram(program)) {
        const zorbel::testing::HostToolRun host = zorbel::testing::runHostTool(
            program, arguments, input, zorbel::testing::scaledMs(120000));
        ToolResult result;
        result.exitCode = host.finished ? host.exitCode : -1;
        result.out = host.out;
        result.err = host.err;
        return result;
    }
#endif
    QProcess process;
    process.start(program, arguments);
    ToolResult result;
    const auto failed = [&](const QByteArray& why) {
        result.err = why;
        QTest::qFail(why.constData(), __FILE__, __LINE__);
        return result;
    };
    if (!process.waitForStarted(zorbel::testing::scaledMs(30000)))
        return failed("could not start " + program.toUtf8());
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    const int limit = zorbel::testing::scaledMs(120000);
    if (!process.waitForFinished(limit)) {
        process.kill();
        process.waitForFinished();
        return failed(program.toUtf8() + " still running after " + QByteArray::number(limit) +
                      " ms: ended");
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

// ImageMagick itself, never a wrapper that may stand before it on the PATH.
inline QString imageMagick() {
    return QFile::exists(QStringLiteral("/usr/bin/convert")) ? QStringLiteral("/usr/bin/convert")
                                                             : QStringLiteral("convert");
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A deterministic picture with smooth areas, edges and noise, so that JPEG coding exercises
// every path; with `alpha`, a horizontal transparency ramp and fully transparent corners.
inline QImage testPicture(int width, int height, std::uint32_t seed = 1, bool alpha = false) {
    QImage image(width, height, QImage::Format_RGBA8888);
    std::uint32_t state = seed * 2654435761u + 12345u;
    for (int y = 0; y < height; ++y) {
        uchar* p = image.scanLine(y);
        for (int x = 0; x < width; ++x, p += 4) {
            state = state * 1664525u + 1013904223u;
            const int noise = int(state >> 27) - 16;
            p[0] = uchar(std::clamp(x * 255 / std::max(1, width - 1) + noise, 0, 255));
            p[1] = uchar(std::clamp(y * 255 / std::max(1, height - 1) - noise, 0, 255));
            p[2] = uchar(((x / 8 + y / 8) % 2) ? 220 : 30);
            p[3] = 255;
            if (alpha) {
                p[3] = uchar(x * 255 / std::max(1, width - 1));
                if ((x < width / 4 && y < height / 4) ||
                    (x >= width * 3 / 4 && y >= height * 3 / 4))
                    p[0] = p[1] = p[2] = p[3] = 0;
            }
        }
    }
    return image;
}

// Binary PPM of the colour channels (alpha ignored).
inline QByteArray toPpm(const QImage& image) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    QByteArray out = QByteArray("P6\n") + QByteArray::number(rgba.width()) + ' ' +
                     QByteArray::number(rgba.height()) + "\n255\n";
    const qsizetype header = out.size();
    out.resize(header + qsizetype(rgba.width()) * rgba.height() * 3);
    char* q = out.data() + header;
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* p = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x, p += 4) {
            *q++ = char(p[0]);
            *q++ = char(p[1]);
            *q++ = char(p[2]);
        }
    }
    return out;
}

// Reads binary PGM or PPM (as written by djpeg and ImageMagick) into RGBA8888.
inline QImage fromPnm(const QByteArray& bytes) {
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6'))
        return {};
    const bool grey = bytes[1] == '5';
    qsizetype pos = 2;
    long values[3] = {0, 0, 0};
    for (long& value : values) {
        while (pos < bytes.size() && (bytes[pos] == ' ' || bytes[pos] == '\n' ||
                                      bytes[pos] == '\r' || bytes[pos] == '\t'))
            ++pos;
        while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9')
            value = value * 10 + (bytes[pos++] - '0');
    }
    ++pos; // the single white-space character before the samples
    const int width = int(values[0]), height = int(values[1]);
    const int channels = grey ? 1 : 3;
    if (values[2] != 255 || width <= 0 || height <= 0 ||
        bytes.size() - pos < qsizetype(width) * height * channels)
        return {};
    QImage image(width, height, QImage::Format_RGBA8888);
    const auto* in = reinterpret_cast<const uchar*>(bytes.constData() + pos);
    for (int y = 0; y < height; ++y) {
        uchar* p = image.scanLine(y);
        for (int x = 0; x < width; ++x, p += 4, in += channels) {
            p[0] = in[0];
            p[1] = in[grey ? 0 : 1];
            p[2] = in[grey ? 0 : 2];
            p[3] = 255;
        }
    }
    return image;
}

// Raw 8-bit RGBA of a w × h picture (ImageMagick's "rgba:" output) as an image.
inline QImage fromRawRgba(const QByteArray& bytes, int width, int height) {
    if (bytes.size() != qsizetype(width) * height * 4)
        return {};
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y)
        std::copy_n(bytes.constData() + qsizetype(y) * width * 4, width * 4,
                    reinterpret_cast<char*>(image.scanLine(y)));
    return image;
}

// Largest difference of any channel; with `ignoreHiddenColour`, pixels that are fully
// transparent in both only compare their alpha. -1 when the sizes differ.
inline int maxDifference(const QImage& a, const QImage& b, bool ignoreHiddenColour = true) {
    if (a.size() != b.size() || a.isNull())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage y = b.convertToFormat(QImage::Format_RGBA8888);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int col = 0; col < x.width(); ++col, p += 4, q += 4) {
            const bool hidden = ignoreHiddenColour && p[3] == 0 && q[3] == 0;
            for (int c = hidden ? 3 : 0; c < 4; ++c)
                worst = std::max(worst, std::abs(int(p[c]) - int(q[c])));
        }
    }
    return worst;
}

// The JPEG stream without its APPn segments (JFIF, EXIF, ICC), for comparing the coded image
// itself. Empty when the stream is not a well-formed sequence of segments up to SOS.
inline QByteArray withoutAppSegments(const QByteArray& jpeg) {
    const auto* d = reinterpret_cast<const uchar*>(jpeg.constData());
    const qsizetype size = jpeg.size();
    if (size < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return {};
    QByteArray out = jpeg.left(2);
    qsizetype pos = 2;
    while (pos + 4 <= size) {
        if (d[pos] != 0xFF)
            return {};
        const uchar marker = d[pos + 1];
        const qsizetype length = (d[pos + 2] << 8) | d[pos + 3];
        if (marker == 0xDA) // start of scan: the rest is entropy-coded data
            return out + jpeg.mid(pos);
        if (pos + 2 + length > size)
            return {};
        if (marker < 0xE0 || marker > 0xEF)
            out += jpeg.mid(pos, 2 + length);
        pos += 2 + length;
    }
    return {};
}

// The APPn segments of a JPEG with the given marker (0xE0 + n), payloads only, in order.
inline QList<QByteArray> appSegments(const QByteArray& jpeg, uchar marker) {
    QList<QByteArray> found;
    const auto* d = reinterpret_cast<const uchar*>(jpeg.constData());
    qsizetype pos = 2;
    while (pos + 4 <= jpeg.size() && d[pos] == 0xFF && d[pos + 1] != 0xDA) {
        const qsizetype length = (d[pos + 2] << 8) | d[pos + 3];
        if (d[pos + 1] == marker)
            found.append(jpeg.mid(pos + 4, length - 2));
        pos += 2 + length;
    }
    return found;
}

// A JPEG with extra segments placed right after SOI.
inline QByteArray withSegmentsAfterSoi(const QByteArray& jpeg, const QList<QByteArray>& segments) {
    QByteArray out = jpeg.left(2);
    for (const QByteArray& segment : segments)
        out += segment;
    return out + jpeg.mid(2);
}

inline QByteArray segment(uchar marker, const QByteArray& payload) {
    QByteArray s;
    s += char(0xFF);
    s += char(marker);
    const qsizetype length = payload.size() + 2;
    s += char(length >> 8);
    s += char(length & 0xFF);
    return s + payload;
}

// A big-endian EXIF payload ("Exif\0\0" + TIFF) whose IFD0 holds one orientation entry.
inline QByteArray exifWithOrientation(int orientation) {
    QByteArray exif("Exif\0\0MM\0\x2A\0\0\0\x08", 14);        // IFD0 right after the header
    exif += QByteArray("\0\x01\x01\x12\0\x03\0\0\0\x01", 10); // one entry: 0x0112, SHORT, 1
    exif += char(0);
    exif += char(orientation);
    return exif + QByteArray(6, '\0'); // value padding, no next IFD
}

// An ICC profile with a valid header (RGB display class, XYZ connection space, no tags) and
// `size` bytes in all, filled with a pattern that makes every chunk distinct.
inline QByteArray fakeIccProfile(int size) {
    QByteArray profile(size, '\0');
    auto put32 = [&](int at, std::uint32_t v) {
        profile[at] = char(v >> 24);
        profile[at + 1] = char(v >> 16);
        profile[at + 2] = char(v >> 8);
        profile[at + 3] = char(v);
    };
    put32(0, std::uint32_t(size));
    profile.replace(4, 4, "zorb");
    put32(8, 0x02100000); // version 2.1
    profile.replace(12, 4, "mntr");
    profile.replace(16, 4, "RGB ");
    profile.replace(20, 4, "XYZ ");
    profile.replace(36, 4, "acsp");
    put32(68, 0x0000F6D6); // D50 illuminant
    put32(72, 0x00010000);
    put32(76, 0x0000D32D);
    put32(128, 0); // no tags
    for (int i = 132; i < size; ++i)
        profile[i] = char((i * 7 + i / 65519) & 0xFF);
    return profile;
}

} // namespace zorbel::imaging::testing
