#include "imaging/exif.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace zorbel::imaging::exif {

namespace {

constexpr char kExifHeader[] = {'E', 'x', 'i', 'f', '\0', '\0'};
constexpr qsizetype kExifHeaderSize = sizeof(kExifHeader);
constexpr qsizetype kEntrySize = 12;
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kTypeShort = 3;

// The TIFF structure inside an APP1 payload. Every position is an index into the payload and
// has been checked against its size: the whole entry table of IFD0 lies inside the payload.
struct Ifd0 {
    bool bigEndian = false;
    qsizetype tiff = 0;    // start of the TIFF header
    qsizetype start = 0;   // position of IFD0's entry count
    qsizetype entries = 0; // number of entries
};

std::uint16_t read16(const uchar* p, bool bigEndian) {
    return bigEndian ? std::uint16_t((p[0] << 8) | p[1]) : std::uint16_t((p[1] << 8) | p[0]);
}

std::uint32_t read32(const uchar* p, bool bigEndian) {
    return bigEndian ? (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                           (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3])
                     : (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) |
                           (std::uint32_t(p[1]) << 8) | std::uint32_t(p[0]);
}

void write16(uchar* p, std::uint16_t value, bool bigEndian) {
    if (bigEndian) {
        p[0] = uchar(value >> 8);
        p[1] = uchar(value);
    } else {
        p[0] = uchar(value);
        p[1] = uchar(value >> 8);
    }
}

// Finds IFD0, or nothing when the payload is not a well-formed enough EXIF block. All sizes are
// compared in 64-bit arithmetic so that no offset read from the data can wrap around.
std::optional<Ifd0> locateIfd0(const QByteArray& exif) {
    const qsizetype size = exif.size();
    const auto* data = reinterpret_cast<const uchar*>(exif.constData());
    if (size < kExifHeaderSize + 8 || std::memcmp(data, kExifHeader, kExifHeaderSize) != 0)
        return std::nullopt;
    Ifd0 ifd;
    ifd.tiff = kExifHeaderSize;
    const uchar* tiff = data + ifd.tiff;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        ifd.bigEndian = false;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        ifd.bigEndian = true;
    else
        return std::nullopt;
    if (read16(tiff + 2, ifd.bigEndian) != 42)
        return std::nullopt;
    const std::int64_t tiffSize = size - ifd.tiff;
    const std::int64_t offset = read32(tiff + 4, ifd.bigEndian);
    if (offset < 8 || offset > tiffSize - 2)
        return std::nullopt;
    ifd.start = ifd.tiff + qsizetype(offset);
    ifd.entries = read16(data + ifd.start, ifd.bigEndian);
    if (std::int64_t(ifd.entries) * kEntrySize > std::int64_t(size) - (ifd.start + 2))
        return std::nullopt;
    return ifd;
}

qsizetype entryAt(const Ifd0& ifd, qsizetype index) {
    return ifd.start + 2 + index * kEntrySize;
}

} // namespace

int readOrientation(const QByteArray& exif) {
    const std::optional<Ifd0> ifd = locateIfd0(exif);
    if (!ifd)
        return 1;
    const auto* data = reinterpret_cast<const uchar*>(exif.constData());
    for (qsizetype i = 0; i < ifd->entries; ++i) {
        const uchar* entry = data + entryAt(*ifd, i);
        if (read16(entry, ifd->bigEndian) != kOrientationTag)
            continue;
        // One SHORT stored in the first two bytes of the value field.
        if (read16(entry + 2, ifd->bigEndian) != kTypeShort ||
            read32(entry + 4, ifd->bigEndian) < 1)
            return 1;
        const int value = read16(entry + 8, ifd->bigEndian);
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

QByteArray withoutOrientation(const QByteArray& exif) {
    const std::optional<Ifd0> ifd = locateIfd0(exif);
    if (!ifd)
        return exif;
    QByteArray result = exif;
    auto* data = reinterpret_cast<uchar*>(result.data());
    // The table ends with the 4-byte pointer to the next IFD, when the payload holds it.
    const qsizetype tableEnd = std::min<qsizetype>(entryAt(*ifd, ifd->entries) + 4, result.size());
    qsizetype entries = ifd->entries;
    qsizetype i = 0;
    bool removed = false;
    while (i < entries) {
        uchar* entry = data + entryAt(*ifd, i);
        if (read16(entry, ifd->bigEndian) != kOrientationTag) {
            ++i;
            continue;
        }
        // Later entries and the next-IFD pointer move down by one entry; the freed bytes at the
        // end of the table become zeros, so everything stored after the table keeps its offset.
        const qsizetype from = entryAt(*ifd, i) + kEntrySize;
        std::memmove(entry, data + from, size_t(tableEnd - from));
        std::memset(data + tableEnd - kEntrySize, 0, kEntrySize);
        --entries;
        removed = true;
    }
    if (!removed)
        return exif;
    write16(data + ifd->start, std::uint16_t(entries), ifd->bigEndian);
    return result;
}

} // namespace zorbel::imaging::exif
