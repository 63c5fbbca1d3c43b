#include "imaging/codec_internal.h"

#include "imaging/exif.h"
#include "models/app_error.h"

#include <csetjmp>
#include <cstring>
#include <new>

#include <png.h>

namespace zorbel::imaging {

using namespace detail;

namespace {

// ---------------------------------------------------------------------------------------
// PNG (libpng)

struct PngReadSource {
    const uchar* data;
    size_t size;
    size_t position;
    bool truncated;
    bool outOfMemory;
};

struct PngWriteTarget {
    OutputBuffer* out;
    bool outOfMemory;
};

bool mentionsMemory(const char* message) {
    return message && (std::strstr(message, "memory") || std::strstr(message, "Memory"));
}

// libpng prints an error to stderr unless the error callback leaves by itself.
void pngReadError(png_structp png, png_const_charp message) {
    auto* source = static_cast<PngReadSource*>(png_get_error_ptr(png));
    if (mentionsMemory(message))
        source->outOfMemory = true;
    png_longjmp(png, 1);
}

void pngWriteError(png_structp png, png_const_charp message) {
    auto* target = static_cast<PngWriteTarget*>(png_get_error_ptr(png));
    if (mentionsMemory(message))
        target->outOfMemory = true;
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

void pngReadData(png_structp png, png_bytep out, size_t length) {
    auto* source = static_cast<PngReadSource*>(png_get_io_ptr(png));
    if (length > source->size - source->position) {
        source->truncated = true;
        png_error(png, "truncated");
    }
    std::memcpy(out, source->data + source->position, length);
    source->position += length;
}

void pngWriteData(png_structp png, png_bytep data, size_t length) {
    auto* target = static_cast<PngWriteTarget*>(png_get_io_ptr(png));
    OutputBuffer* out = target->out;
    if (!out->reserve(out->used + length)) {
        target->outOfMemory = true;
        png_error(png, "out of memory");
    }
    std::memcpy(out->data + out->used, data, length);
    out->used += length;
}

void pngFlush(png_structp) {}

// Reads the header and sets up the conversion of every PNG kind (palette, grey, 1 to 16 bits,
// tRNS, interlaced) to 8-bit RGBA rows.
bool pngReadHeader(png_structp png, png_infop info, PngReadSource* source) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, source, pngReadData);
    png_read_info(png, info);
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (bitDepth == 16)
        png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (hasTrns)
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTrns)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

bool pngReadPixels(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

[[noreturn]] void throwPngDecodeError(const PngReadSource& source) {
    if (source.outOfMemory)
        throwTooLarge();
    if (source.truncated)
        throw AppError(QStringLiteral("La imagen PNG está incompleta: el archivo está cortado."));
    throw AppError(QStringLiteral("La imagen PNG está dañada y no se puede leer."));
}

bool pngEncode(png_structp png, png_infop info, PngWriteTarget* target, const QImage* image,
               const QByteArray* icc) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, target, pngWriteData, pngFlush);
    // A profile that libpng finds unusable is dropped with a warning instead of failing.
    png_set_benign_errors(png, 1);
    png_set_IHDR(png, info, png_uint_32(image->width()), png_uint_32(image->height()), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
    png_set_compression_buffer_size(png, 128 * 1024);
    if (!icc->isEmpty())
        png_set_iCCP(png, info, "ICC Profile", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(icc->constData()), png_uint_32(icc->size()));
    png_write_info(png, info);
    for (int y = 0; y < image->height(); ++y)
        png_write_row(png, image->constScanLine(y));
    png_write_end(png, nullptr);
    return true;
}

} // namespace

namespace detail {

DecodedImage decodePng(const QByteArray& bytes) {
    PngReadSource source{reinterpret_cast<const uchar*>(bytes.constData()), size_t(bytes.size()), 0,
                         false, false};
    struct Guard {
        png_structp png = nullptr;
        png_infop info = nullptr;
        ~Guard() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    } guard;
    guard.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, pngReadError, pngWarning);
    if (!guard.png)
        throwTooLarge();
    guard.info = png_create_info_struct(guard.png);
    if (!guard.info)
        throwTooLarge();
    if (!pngReadHeader(guard.png, guard.info, &source))
        throwPngDecodeError(source);

    const png_uint_32 width = png_get_image_width(guard.png, guard.info);
    const png_uint_32 height = png_get_image_height(guard.png, guard.info);
    if (width > png_uint_32(std::numeric_limits<int>::max()) ||
        height > png_uint_32(std::numeric_limits<int>::max()))
        throwTooLarge();
    if (png_get_rowbytes(guard.png, guard.info) != size_t(width) * 4)
        throwPngDecodeError(source);

    DecodedImage decoded;
    decoded.format = QStringLiteral("png");
    QImage image = allocateRgba(int(width), int(height));
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = image.scanLine(int(y));
    if (!pngReadPixels(guard.png, guard.info, rows.data()))
        throwPngDecodeError(source);

    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileSize = 0;
    if (png_get_iCCP(guard.png, guard.info, &name, &compression, &profile, &profileSize) &&
        profile && profileSize > 0)
        decoded.metadata.iccProfile =
            QByteArray(reinterpret_cast<const char*>(profile), qsizetype(profileSize));
    png_bytep exifData = nullptr;
    png_uint_32 exifSize = 0;
    if (png_get_eXIf_1(guard.png, guard.info, &exifSize, &exifData) && exifData && exifSize > 0) {
        decoded.metadata.exif = QByteArray("Exif\0\0", 6) +
                                QByteArray(reinterpret_cast<const char*>(exifData), exifSize);
        decoded.metadata.orientation = exif::readOrientation(decoded.metadata.exif);
    }
    decoded.frames.append(image);
    return decoded;
}

} // namespace detail

QByteArray encodePng(const QImage& image, const QByteArray& iccProfile) {
    if (image.isNull())
        throw AppError(QStringLiteral("No hay ninguna imagen que guardar como PNG."));
    try {
        const QImage source =
            image.format() == QImage::Format_RGBA8888 || image.format() == QImage::Format_RGBX8888
                ? image
                : toRgba(image);
        OutputBuffer out;
        if (!out.reserve(size_t(std::min<std::uint64_t>(
                std::uint64_t(source.width()) * std::uint64_t(source.height()) + 64 * 1024,
                256u << 20))))
            throwTooLarge();
        PngWriteTarget target{&out, false};
        struct Guard {
            png_structp png = nullptr;
            png_infop info = nullptr;
            ~Guard() { png_destroy_write_struct(&png, info ? &info : nullptr); }
        } guard;
        guard.png =
            png_create_write_struct(PNG_LIBPNG_VER_STRING, &target, pngWriteError, pngWarning);
        if (!guard.png)
            throwTooLarge();
        guard.info = png_create_info_struct(guard.png);
        if (!guard.info)
            throwTooLarge();
        if (!pngEncode(guard.png, guard.info, &target, &source, &iccProfile)) {
            if (target.outOfMemory)
                throwTooLarge();
            throw AppError(QStringLiteral("No se pudo codificar la imagen como PNG."));
        }
        return out.toByteArray();
    } catch (const std::bad_alloc&) {
        throwTooLarge();
    }
}

} // namespace zorbel::imaging
