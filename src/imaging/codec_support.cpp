#include "imaging/codec_internal.h"

#include "models/app_error.h"

#include <limits>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace zorbel::imaging::detail {

namespace {

// The machine's physical memory in bytes, or 0 when unknown. Where the system overcommits, a
// malloc larger than the machine can succeed and the process is killed once the pages are
// touched, so such sizes are refused up front.
std::uint64_t physicalMemory() {
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        return std::uint64_t(pages) * std::uint64_t(pageSize);
#endif
    return 0;
}

} // namespace

QString tooLargeMessage() {
    return QStringLiteral("La imagen es demasiado grande para la memoria disponible.");
}

[[noreturn]] void throwTooLarge() {
    throw AppError(tooLargeMessage());
}

void checkFitsInMemory(std::uint64_t bytes) {
    static const std::uint64_t available = physicalMemory();
    if (available > 0 && bytes > available)
        throwTooLarge();
}

// An RGBA8888 image of w × h whose buffer comes from malloc, so that a failed allocation of
// a huge image becomes an AppError instead of a null image with a console warning.
QImage allocateRgba(int width, int height) {
    if (width <= 0 || height <= 0)
        throw AppError(QStringLiteral("La imagen no tiene un tamaño válido."));
    const std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(height) * 4;
    if (bytes > std::uint64_t(std::numeric_limits<qsizetype>::max() / 2))
        throwTooLarge();
    checkFitsInMemory(bytes);
    void* memory = std::malloc(size_t(bytes));
    if (!memory)
        throwTooLarge();
    QImage image(
        static_cast<uchar*>(memory), width, height, qsizetype(width) * 4, QImage::Format_RGBA8888,
        [](void* info) { std::free(info); }, memory);
    if (image.isNull()) {
        std::free(memory);
        throwTooLarge();
    }
    return image;
}

// ---------------------------------------------------------------------------------------
// Nearest-neighbour sampling rule, shared by the resize and the sampled JPEG decode

// Height of an image of oldWidth × oldHeight scaled to `width`: width × oldHeight ÷ oldWidth
// rounded half up, at least one row.
std::int64_t scaledHeight(std::int64_t width, std::int64_t oldWidth, std::int64_t oldHeight) {
    return std::max<std::int64_t>(1, (2 * width * oldHeight + oldWidth) / (2 * oldWidth));
}

SampleTable sampleTable(int storedWidth, int storedHeight, qsizetype bytesPerLine, int orientation,
                        int outWidth, int outHeight) {
    const bool swapped = orientation >= 5 && orientation <= 8;
    const std::int64_t uprightWidth = swapped ? storedHeight : storedWidth;
    const std::int64_t uprightHeight = swapped ? storedWidth : storedHeight;
    const std::int64_t w = storedWidth;
    const std::int64_t h = storedHeight;
    SampleTable table;
    table.column.resize(size_t(outWidth));
    table.row.resize(size_t(outHeight));
    for (int x = 0; x < outWidth; ++x) {
        const std::int64_t ux = std::int64_t(x) * uprightWidth / outWidth;
        switch (orientation) {
        case 2:
        case 3:
            table.column[x] = qsizetype(w - 1 - ux) * 4;
            break;
        case 5:
            table.column[x] = qsizetype(ux) * bytesPerLine;
            break; // stored y = ux
        case 6:
            table.column[x] = qsizetype(h - 1 - ux) * bytesPerLine;
            break;
        case 7:
            table.column[x] = qsizetype(h - 1 - ux) * bytesPerLine;
            break;
        case 8:
            table.column[x] = qsizetype(ux) * bytesPerLine;
            break;
        default:
            table.column[x] = qsizetype(ux) * 4;
            break;
        }
    }
    for (int y = 0; y < outHeight; ++y) {
        const std::int64_t uy = std::int64_t(y) * uprightHeight / outHeight;
        switch (orientation) {
        case 3:
        case 4:
            table.row[y] = qsizetype(h - 1 - uy) * bytesPerLine;
            break;
        case 5:
            table.row[y] = qsizetype(uy) * 4;
            break; // stored x = uy
        case 6:
            table.row[y] = qsizetype(uy) * 4;
            break;
        case 7:
            table.row[y] = qsizetype(w - 1 - uy) * 4;
            break;
        case 8:
            table.row[y] = qsizetype(w - 1 - uy) * 4;
            break;
        default:
            table.row[y] = qsizetype(uy) * bytesPerLine;
            break;
        }
    }
    return table;
}

QImage toRgba(const QImage& image) {
    QImage converted = image.convertToFormat(QImage::Format_RGBA8888);
    if (converted.isNull())
        throwTooLarge();
    return converted;
}

bool isJpeg(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    return bytes.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool swapsAxes(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

} // namespace zorbel::imaging::detail
