#include "imaging/codec_internal.h"

#include "models/app_error.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QSet>

#include <cstring>
#include <iterator>
#include <limits>

namespace zorbel::imaging {

using namespace detail;

namespace {

// ---------------------------------------------------------------------------------------
// Every other format through Qt's readers.

// Reads every frame that `reader` offers. Readers differ: animations (GIF, WebP) move to the
// next frame on each read, multi-image files (TIFF, ICO) stay on the current image until told
// to jump; the first read shows which kind this reader is.
bool readFrames(QImageReader& reader, QList<QImage>& frames, QByteArray& iccProfile,
                bool firstOnly) {
    // Counting first: some readers (TIFF) count from the start of the device only.
    const int count = reader.imageCount();
    const int before = reader.currentImageNumber();
    const QSize size = reader.size();
    if (size.isValid())
        checkFitsInMemory(std::uint64_t(size.width()) * std::uint64_t(size.height()) * 4);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return false;
    if (image.colorSpace().isValid())
        iccProfile = image.colorSpace().iccProfile();
    frames.append(toRgba(image));
    image = QImage();
    if (firstOnly)
        return true;
    const bool advancesByItself = reader.currentImageNumber() != before;
    while (count > 0 ? frames.size() < count : advancesByItself) {
        if (advancesByItself ? !reader.canRead() : !reader.jumpToNextImage())
            break;
        if (!reader.read(&image) || image.isNull())
            break;
        frames.append(toRgba(image));
        image = QImage();
    }
    return true;
}

// True when an uncompressed BMP ends before the rows its header announces. Qt's BMP reader
// stops at the end of the data without an error and leaves the missing rows as whatever the
// memory held, so such a file is refused here instead.
bool isCutBmp(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const auto little = [&](qsizetype at, int size) {
        std::uint32_t value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = value << 8 | p[at + i];
        return value;
    };
    if (bytes.size() < 26 || !bytes.startsWith("BM"))
        return false;
    const std::uint32_t offset = little(10, 4);
    const std::uint32_t headerSize = little(14, 4);
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = 0;
    if (headerSize == 12) { // OS/2 core header
        width = little(18, 2);
        height = little(20, 2);
        bitCount = little(24, 2);
    } else if (headerSize >= 40 && bytes.size() >= 34) {
        width = std::int32_t(little(18, 4));
        height = std::int32_t(little(22, 4));
        bitCount = little(28, 2);
        compression = little(30, 4);
    } else {
        return false;
    }
    constexpr std::uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;
    if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields)
        return false; // run-length data has no fixed size
    if (width <= 0 || height == 0 || bitCount == 0 || bitCount > 32)
        return false; // left to the reader, which refuses it
    const std::int64_t rowBytes = (width * bitCount + 31) / 32 * 4;
    return std::int64_t(offset) + rowBytes * std::abs(height) > std::int64_t(bytes.size());
}

} // namespace

namespace detail {

std::optional<DecodedImage> decodeWithQt(const QByteArray& bytes, bool firstOnly) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    auto prepare = [](QImageReader& reader) {
        reader.setAutoTransform(false);
        reader.setAllocationLimit(0);
    };

    DecodedImage decoded;
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    prepare(reader);
    const QByteArray detected = reader.format();
    if (detected == "bmp" && isCutBmp(bytes))
        throw AppError(QStringLiteral("La imagen BMP está incompleta: el archivo está cortado."));
    if (readFrames(reader, decoded.frames, decoded.metadata.iccProfile, firstOnly)) {
        // Some readers (ICO) read fine but do not confirm their format afterwards.
        QByteArray format = detected.isEmpty() ? reader.format() : detected;
        if (format.isEmpty() && bytes.startsWith(QByteArray("\0\0\1\0", 4)))
            format = "ico";
        else if (format.isEmpty() && bytes.startsWith(QByteArray("\0\0\2\0", 4)))
            format = "cur";
        decoded.format =
            format.isEmpty() ? QStringLiteral("image") : QString::fromLatin1(format).toLower();
        return decoded;
    }
    if (reader.error() == QImageReader::UnsupportedFormatError)
        return std::nullopt;

    // A TGA file has no magic number at its start, and an uncompressed one looks like a cursor
    // file to the icon reader; the version 2 footer that Qt's TGA reader needs tells it apart.
    static const QByteArray tgaFooter("TRUEVISION-XFILE.\0", 18);
    if (detected != "tga" && bytes.endsWith(tgaFooter) &&
        QImageReader::supportedImageFormats().contains("tga")) {
        buffer.seek(0);
        QImageReader tga(&buffer, "tga");
        tga.setDecideFormatFromContent(false);
        prepare(tga);
        decoded = DecodedImage();
        if (readFrames(tga, decoded.frames, decoded.metadata.iccProfile, firstOnly)) {
            decoded.format = QStringLiteral("tga");
            return decoded;
        }
    }
    const QString name =
        detected.isEmpty() ? QString() : QString::fromLatin1(detected).toUpper() + ' ';
    throw AppError(
        QStringLiteral("La imagen %1está dañada o usa una variante no admitida.").arg(name));
}

} // namespace detail

} // namespace zorbel::imaging
