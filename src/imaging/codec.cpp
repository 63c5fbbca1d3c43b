#include "imaging/codec.h"

#include "imaging/exif.h"
#include "models/app_error.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QSet>
#include <QSysInfo>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <new>
#include <vector>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

// Error handling in the two C libraries: both report a fatal error through a callback that
// must not return. Here the callbacks longjmp back to a setjmp placed in small "phase"
// functions that hold nothing but plain pointers and integers, so no C++ destructor is ever
// skipped by the jump; the C++ caller owns every resource (in RAII guards), looks at the
// phase's result and throws AppError. Throwing straight through the libraries' C frames
// would need them to be built with unwind tables, which is not guaranteed on every platform.

namespace zorbel::imaging {

namespace {

QString tooLargeMessage() {
    return QStringLiteral("La imagen es demasiado grande para la memoria disponible.");
}

[[noreturn]] void throwTooLarge() {
    throw AppError(tooLargeMessage());
}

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

// A growable output buffer that the C callbacks can fill without throwing.
struct OutputBuffer {
    unsigned char* data = nullptr;
    size_t capacity = 0;
    size_t used = 0;

    OutputBuffer() = default;
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;
    ~OutputBuffer() { std::free(data); }

    bool reserve(size_t wanted) {
        if (wanted <= capacity)
            return true;
        size_t next = std::max<size_t>(capacity * 2, 64 * 1024);
        while (next < wanted)
            next *= 2;
        auto* grown = static_cast<unsigned char*>(std::realloc(data, next));
        if (!grown)
            return false;
        data = grown;
        capacity = next;
        return true;
    }

    QByteArray toByteArray() const {
        return QByteArray(reinterpret_cast<const char*>(data), qsizetype(used));
    }
};

// ---------------------------------------------------------------------------------------
// Nearest-neighbour sampling rule, shared by the resize and the sampled JPEG decode

// Height of an image of oldWidth × oldHeight scaled to `width`: width × oldHeight ÷ oldWidth
// rounded half up, at least one row.
std::int64_t scaledHeight(std::int64_t width, std::int64_t oldWidth, std::int64_t oldHeight) {
    return std::max<std::int64_t>(1, (2 * width * oldHeight + oldWidth) / (2 * oldWidth));
}

// Byte offsets into the stored image for each output column and row, so that the pixel at
// (x, y) of the result is at bits + column[x] + row[y]. The result is the stored image turned
// upright by `orientation` and sampled to outWidth × outHeight by nearest neighbour.
struct SampleTable {
    std::vector<qsizetype> column;
    std::vector<qsizetype> row;
};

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

// With this stride the row offsets of a SampleTable are the stored row numbers.
constexpr qsizetype kRowNumbers = 1;

// ---------------------------------------------------------------------------------------
// JPEG (libjpeg-turbo)

struct JpegError {
    jpeg_error_mgr mgr; // first member: libjpeg hands back a pointer to it
    std::jmp_buf jump;
    int code = 0;            // msg_code of the failure
    bool eofIsFatal = false; // missing coded data fails the decode while pixels are read
};

void jpegErrorExit(j_common_ptr cinfo) {
    auto* error = reinterpret_cast<JpegError*>(cinfo->err);
    error->code = cinfo->err->msg_code;
    std::longjmp(error->jump, 1);
}

// Warnings and trace messages stay silent. When the coded data runs out before the last pixel
// (end of file, or a marker where scan data should be), the library warns and fills the rest
// with grey; while pixels are still missing that is an incomplete file, not an image.
void jpegEmitMessage(j_common_ptr cinfo, int level) {
    auto* error = reinterpret_cast<JpegError*>(cinfo->err);
    if (level < 0) {
        const int code = cinfo->err->msg_code;
        if ((code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) && error->eofIsFatal) {
            error->code = code;
            std::longjmp(error->jump, 1);
        }
        ++cinfo->err->num_warnings;
    }
}

void jpegOutputMessage(j_common_ptr) {}

void installJpegErrorHandler(JpegError* error) {
    jpeg_std_error(&error->mgr);
    error->mgr.error_exit = jpegErrorExit;
    error->mgr.emit_message = jpegEmitMessage;
    error->mgr.output_message = jpegOutputMessage;
}

// --- decode phases (plain data only between setjmp and the library calls) ---

bool jpegCreateDecompress(jpeg_decompress_struct* cinfo, JpegError* error) {
    cinfo->err = &error->mgr;
    if (setjmp(error->jump))
        return false;
    jpeg_create_decompress(cinfo);
    return true;
}

bool jpegReadHeader(jpeg_decompress_struct* cinfo, JpegError* error, const uchar* data,
                    size_t size) {
    error->eofIsFatal = true;
    if (setjmp(error->jump))
        return false;
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(cinfo, TRUE);
    return true;
}

bool jpegReadPixels(jpeg_decompress_struct* cinfo, JpegError* error, uchar* bits,
                    qsizetype bytesPerLine) {
    if (setjmp(error->jump))
        return false;
    jpeg_start_decompress(cinfo);
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW rows[16];
        const JDIMENSION count =
            std::min<JDIMENSION>(16, cinfo->output_height - cinfo->output_scanline);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = bits + qsizetype(cinfo->output_scanline + i) * bytesPerLine;
        jpeg_read_scanlines(cinfo, rows, count);
    }
    return true;
}

// Reads up to the end-of-image marker once every pixel is in. Damage after the last row (a
// missing end marker, trailing garbage) does not spoil an image that is complete.
bool jpegFinish(jpeg_decompress_struct* cinfo, JpegError* error) {
    error->eofIsFatal = false;
    if (setjmp(error->jump))
        return false;
    jpeg_finish_decompress(cinfo);
    return true;
}

// Fixes the output size for the scale set in `cinfo` (scale_num / scale_denom).
bool jpegCalcOutput(jpeg_decompress_struct* cinfo, JpegError* error) {
    if (setjmp(error->jump))
        return false;
    jpeg_calc_output_dimensions(cinfo);
    return true;
}

// What the sampled decode needs: one stored row, the byte offset in it of each output column
// and the stored row number of each output row (increasing, as the rows come out).
struct JpegSampleJob {
    uchar* row;
    const qsizetype* column;
    const qsizetype* sourceRow;
    uchar* out;
    qsizetype outBytesPerLine;
    int outWidth;
    int outHeight;
};

// Every stored row is decoded, so damage and truncation are found exactly as in a full read;
// only the rows and columns that the output takes are copied. (Skipping rows with
// jpeg_skip_scanlines saved little and, at the end of the image, stops reading the data.)
bool jpegSamplePixels(jpeg_decompress_struct* cinfo, JpegError* error, const JpegSampleJob* job) {
    if (setjmp(error->jump))
        return false;
    jpeg_start_decompress(cinfo);
    if (cinfo->output_width != cinfo->image_width || cinfo->output_height != cinfo->image_height ||
        cinfo->output_components != 4) {
        error->code = 0;
        return false;
    }
    JSAMPROW rows[1] = {job->row};
    for (int y = 0; y < job->outHeight; ++y) {
        // In a downscale each output row takes a later stored row than the one before, so
        // the wanted row is always still ahead.
        while (cinfo->output_scanline <= JDIMENSION(job->sourceRow[y]))
            if (jpeg_read_scanlines(cinfo, rows, 1) != 1)
                return false;
        auto* out =
            reinterpret_cast<std::uint32_t*>(job->out + qsizetype(y) * job->outBytesPerLine);
        for (int x = 0; x < job->outWidth; ++x)
            std::memcpy(out + x, job->row + job->column[x], 4);
    }
    while (cinfo->output_scanline < cinfo->output_height)
        if (jpeg_read_scanlines(cinfo, rows, 1) != 1)
            return false;
    return true;
}

// Walks every coded unit at the cheapest output the library has: at 1/8 scale each block is
// still entropy-decoded in full, but only its DC term is transformed, with the fast integer
// method and plain upsampling. Damage and truncation show exactly as in a full read. The row
// buffer comes from the library's own pool, freed with the decompressor.
bool jpegWalkData(jpeg_decompress_struct* cinfo, JpegError* error) {
    if (setjmp(error->jump))
        return false;
    cinfo->scale_num = 1;
    cinfo->scale_denom = 8;
    cinfo->dct_method = JDCT_IFAST;
    cinfo->do_fancy_upsampling = FALSE;
    cinfo->do_block_smoothing = FALSE;
    jpeg_start_decompress(cinfo);
    JSAMPARRAY row =
        (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                    cinfo->output_width * JDIMENSION(cinfo->output_components), 1);
    while (cinfo->output_scanline < cinfo->output_height)
        if (jpeg_read_scanlines(cinfo, row, 1) != 1)
            return false;
    return true;
}

// A progressive JPEG cut down to its DC scans: every marker segment is kept in order (tables,
// metadata, the frame header), the scans whose spectral selection starts above 0 (AC terms)
// are left out with their coded data. A 1/8 decode uses nothing but the DC term of each block,
// so it gives the same pixels from this stream as from the whole file, while the entropy
// decoder reads a few percent of it. Empty when the stream is not laid out as expected (no end
// marker, a segment running past the end); the caller then reads the whole file.
QByteArray jpegDcScans(const QByteArray& bytes) {
    const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return {};
    QByteArray out;
    out.append(bytes.constData(), 2);
    qsizetype i = 2;
    while (i + 1 < n) {
        if (d[i] != 0xFF)
            return {};
        const uchar marker = d[i + 1];
        if (marker == 0xFF) { // fill byte before a marker
            ++i;
            continue;
        }
        if (marker == 0xD9) {
            out.append("\xFF\xD9", 2);
            return out;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7) || i + 3 >= n)
            return {};
        const qsizetype end = i + 2 + ((qsizetype(d[i + 2]) << 8) | d[i + 3]);
        if (end <= i + 3 || end > n)
            return {};
        if (marker != 0xDA) {
            out.append(bytes.constData() + i, end - i);
            i = end;
            continue;
        }
        // A scan: its coded data runs to the next marker that is neither a stuffed 0xFF 0x00
        // nor a restart marker.
        qsizetype next = end;
        for (;;) {
            const void* found = std::memchr(d + next, 0xFF, size_t(n - next));
            if (!found)
                return {};
            next = static_cast<const uchar*>(found) - d;
            if (next + 1 >= n)
                return {};
            const uchar after = d[next + 1];
            if (after == 0x00 || (after >= 0xD0 && after <= 0xD7))
                next += 2;
            else if (after == 0xFF)
                next += 1;
            else
                break;
        }
        const qsizetype spectralStart = i + 5 + 2 * qsizetype(d[i + 4]);
        if (spectralStart >= end)
            return {};
        if (d[spectralStart] == 0)
            out.append(bytes.constData() + i, next - i);
        i = next;
    }
    return {};
}

[[noreturn]] void throwJpegDecodeError(int code) {
    if (code == JERR_OUT_OF_MEMORY)
        throwTooLarge();
    if (code == JWRN_JPEG_EOF)
        throw AppError(QStringLiteral("La imagen JPEG está incompleta: el archivo está cortado."));
    if (code == JWRN_HIT_MARKER)
        throw AppError(
            QStringLiteral("La imagen JPEG está incompleta: faltan datos de la imagen."));
    throw AppError(QStringLiteral("La imagen JPEG está dañada o usa una variante no admitida."));
}

// The ICC profile split over APP2 "ICC_PROFILE\0" markers, joined in sequence order; empty
// when the set is incomplete or inconsistent.
QByteArray jpegIccProfile(jpeg_saved_marker_ptr markers) {
    static constexpr char kSignature[] = "ICC_PROFILE"; // with its terminating zero: 12 bytes
    constexpr unsigned kHeader = 14;
    int total = 0;
    QList<QByteArray> chunks;
    QList<bool> seen;
    for (jpeg_saved_marker_ptr m = markers; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 2 || m->data_length < kHeader ||
            std::memcmp(m->data, kSignature, sizeof(kSignature)) != 0)
            continue;
        const int sequence = m->data[12];
        const int count = m->data[13];
        if (count == 0 || sequence == 0 || sequence > count)
            return {};
        if (total == 0) {
            total = count;
            chunks.resize(count);
            seen.fill(false, count);
        } else if (count != total) {
            return {};
        }
        if (seen[sequence - 1])
            return {};
        seen[sequence - 1] = true;
        chunks[sequence - 1] = QByteArray(reinterpret_cast<const char*>(m->data + kHeader),
                                          qsizetype(m->data_length - kHeader));
    }
    if (total == 0 || seen.contains(false))
        return {};
    QByteArray profile;
    for (const QByteArray& chunk : std::as_const(chunks))
        profile += chunk;
    return profile;
}

QByteArray jpegExif(jpeg_saved_marker_ptr markers) {
    for (jpeg_saved_marker_ptr m = markers; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 &&
            std::memcmp(m->data, "Exif\0\0", 6) == 0)
            return QByteArray(reinterpret_cast<const char*>(m->data), qsizetype(m->data_length));
    }
    return {};
}

// CMYK samples as the library delivers them, turned into RGBA in place. Adobe writes CMYK
// (and YCCK) JPEGs with inverted samples, so with its marker the stored value is 255 − ink.
void cmykToRgba(QImage& image, bool adobeInverted) {
    for (int y = 0; y < image.height(); ++y) {
        uchar* p = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x, p += 4) {
            unsigned c = p[0], m = p[1], yy = p[2], k = p[3];
            if (!adobeInverted) {
                c = 255 - c;
                m = 255 - m;
                yy = 255 - yy;
                k = 255 - k;
            }
            p[0] = uchar((c * k + 127) / 255);
            p[1] = uchar((m * k + 127) / 255);
            p[2] = uchar((yy * k + 127) / 255);
            p[3] = 255;
        }
    }
}

// A decompressor over one JPEG in memory, with its header and metadata read and its output
// colour space chosen (RGBA, or CMYK for cmykToRgba). The pixel reads that follow use the
// same error handling as the header.
class JpegSource {
public:
    JpegSource() { installJpegErrorHandler(&error_); }
    JpegSource(const JpegSource&) = delete; // libjpeg keeps pointers into this object
    JpegSource& operator=(const JpegSource&) = delete;
    ~JpegSource() {
        if (created_)
            jpeg_destroy_decompress(&cinfo_);
    }

    // Reads up to the first scan; `bytes` must outlive this object. Throws AppError.
    DecodedImage open(const QByteArray& bytes) {
        if (!jpegCreateDecompress(&cinfo_, &error_))
            throwTooLarge();
        created_ = true;
        if (!jpegReadHeader(&cinfo_, &error_, reinterpret_cast<const uchar*>(bytes.constData()),
                            size_t(bytes.size())))
            throwJpegDecodeError(error_.code);
        cmyk_ = cinfo_.jpeg_color_space == JCS_CMYK || cinfo_.jpeg_color_space == JCS_YCCK;
        cinfo_.out_color_space = cmyk_ ? JCS_CMYK : JCS_EXT_RGBA;

        DecodedImage decoded;
        decoded.format = QStringLiteral("jpeg");
        decoded.metadata.exif = jpegExif(cinfo_.marker_list);
        decoded.metadata.iccProfile = jpegIccProfile(cinfo_.marker_list);
        decoded.metadata.orientation = exif::readOrientation(decoded.metadata.exif);
        return decoded;
    }

    int width() const { return int(cinfo_.image_width); }
    int height() const { return int(cinfo_.image_height); }

    // Reads all coded data without keeping any pixels (see jpegWalkData).
    void check() {
        if (!jpegWalkData(&cinfo_, &error_))
            throwJpegDecodeError(error_.code);
        jpegFinish(&cinfo_, &error_);
    }

    // Reads every output row into `image`, which must have the decoder's output size.
    QImage readInto(QImage image) {
        if (!jpegReadPixels(&cinfo_, &error_, image.bits(), image.bytesPerLine()))
            throwJpegDecodeError(error_.code);
        if (cinfo_.output_width != JDIMENSION(image.width()) ||
            cinfo_.output_height != JDIMENSION(image.height()) || cinfo_.output_components != 4)
            throwJpegDecodeError(0);
        finish(image);
        return image;
    }

    // Every pixel at full size.
    QImage readAll() { return readInto(allocateRgba(width(), height())); }

    // The image sampled to outWidth × outHeight by the nearest-neighbour rule of resizeToWidth,
    // reading one stored row at a time: the full-size image is never held.
    QImage readSampled(int outWidth, int outHeight) {
        QImage image = allocateRgba(outWidth, outHeight);
        std::vector<uchar> row(size_t(width()) * 4);
        const SampleTable table =
            sampleTable(width(), height(), kRowNumbers, 1, outWidth, outHeight);
        const JpegSampleJob job{row.data(),   table.column.data(),  table.row.data(),
                                image.bits(), image.bytesPerLine(), outWidth,
                                outHeight};
        if (!jpegSamplePixels(&cinfo_, &error_, &job))
            throwJpegDecodeError(error_.code);
        finish(image);
        return image;
    }

    // Every pixel at 1/`denominator` of the size (1, 2, 4 or 8), scaled by the decoder itself.
    QImage readScaled(unsigned denominator) {
        cinfo_.scale_num = 1;
        cinfo_.scale_denom = denominator;
        cinfo_.do_fancy_upsampling = denominator == 1;
        // Smoothing guesses the terms that a file lacks; a whole file lacks none, and the DC
        // scans of jpegDcScans must give a whole file's pixels.
        cinfo_.do_block_smoothing = FALSE;
        if (!jpegCalcOutput(&cinfo_, &error_))
            throwJpegDecodeError(error_.code);
        return readInto(allocateRgba(int(cinfo_.output_width), int(cinfo_.output_height)));
    }

    bool isProgressive() const { return cinfo_.progressive_mode; }

    // Bytes of the whole-image coefficient buffer the decoder allocates for a JPEG stored in
    // several scans (2 bytes a coefficient, every block of every component); 0 for one scan.
    std::uint64_t coefficientBufferBytes() const {
        if (!jpeg_has_multiple_scans(const_cast<jpeg_decompress_struct*>(&cinfo_)))
            return 0;
        int maxH = 1, maxV = 1;
        for (int c = 0; c < cinfo_.num_components; ++c) {
            maxH = std::max(maxH, cinfo_.comp_info[c].h_samp_factor);
            maxV = std::max(maxV, cinfo_.comp_info[c].v_samp_factor);
        }
        const auto ceilDiv = [](std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; };
        std::uint64_t total = 0;
        for (int c = 0; c < cinfo_.num_components; ++c) {
            const jpeg_component_info& comp = cinfo_.comp_info[c];
            const std::uint64_t blocksWide =
                ceilDiv(ceilDiv(std::uint64_t(cinfo_.image_width) * comp.h_samp_factor, maxH), 8);
            const std::uint64_t blocksHigh =
                ceilDiv(ceilDiv(std::uint64_t(cinfo_.image_height) * comp.v_samp_factor, maxV), 8);
            total += blocksWide * blocksHigh * 64 * sizeof(JCOEF);
        }
        return total;
    }

private:
    void finish(QImage& image) {
        jpegFinish(&cinfo_, &error_);
        if (cmyk_)
            cmykToRgba(image, cinfo_.saw_Adobe_marker);
    }

    jpeg_decompress_struct cinfo_;
    JpegError error_;
    bool created_ = false;
    bool cmyk_ = false;
};

} // namespace

void checkJpegData(const QByteArray& bytes) {
    JpegSource source;
    source.open(bytes);
    source.check();
}

namespace {

DecodedImage decodeJpeg(const QByteArray& bytes) {
    JpegSource source;
    DecodedImage decoded = source.open(bytes);
    decoded.frames.append(source.readAll());
    return decoded;
}

// --- encode ---

struct JpegDestination {
    jpeg_destination_mgr pub; // first member
    OutputBuffer* out;
};

void jpegInitDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<JpegDestination*>(cinfo->dest);
    dest->out->used = 0;
    dest->pub.next_output_byte = dest->out->data;
    dest->pub.free_in_buffer = dest->out->capacity;
}

boolean jpegEmptyOutputBuffer(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<JpegDestination*>(cinfo->dest);
    const size_t full = dest->out->capacity;
    if (!dest->out->reserve(full + 1))
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    dest->pub.next_output_byte = dest->out->data + full;
    dest->pub.free_in_buffer = dest->out->capacity - full;
    return TRUE;
}

void jpegTermDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<JpegDestination*>(cinfo->dest);
    dest->out->used = dest->out->capacity - dest->pub.free_in_buffer;
}

// Everything the encoding phase needs, prepared by the C++ caller.
struct JpegEncodeJob {
    const uchar* bits;
    qsizetype bytesPerLine;
    int width;
    int height;
    J_COLOR_SPACE colorSpace;
    int components;
    bool hasAlpha;  // 4-byte pixels with alpha in the last byte, colour in the first three
    uchar* scratch; // one row of `width` × 4 bytes for flattening
    int quality;
    const uchar* exif;
    unsigned exifSize;
    const uchar* icc;
    unsigned iccSize;
};

// Colour over white: c·a/255 + 255 − a, rounded.
void flattenRow(const uchar* in, uchar* out, int width) {
    for (int x = 0; x < width; ++x, in += 4, out += 4) {
        const unsigned a = in[3];
        const unsigned white = (255 - a) * 255;
        out[0] = uchar((in[0] * a + white + 127) / 255);
        out[1] = uchar((in[1] * a + white + 127) / 255);
        out[2] = uchar((in[2] * a + white + 127) / 255);
        out[3] = 255;
    }
}

bool rowIsOpaque(const uchar* row, int width) {
    for (int x = 0; x < width; ++x)
        if (row[x * 4 + 3] != 255)
            return false;
    return true;
}

bool jpegCreateCompress(jpeg_compress_struct* cinfo, JpegError* error) {
    cinfo->err = &error->mgr;
    if (setjmp(error->jump))
        return false;
    jpeg_create_compress(cinfo);
    return true;
}

bool jpegEncode(jpeg_compress_struct* cinfo, JpegError* error, JpegDestination* dest,
                const JpegEncodeJob* job) {
    if (setjmp(error->jump))
        return false;
    dest->pub.init_destination = jpegInitDestination;
    dest->pub.empty_output_buffer = jpegEmptyOutputBuffer;
    dest->pub.term_destination = jpegTermDestination;
    cinfo->dest = &dest->pub;

    cinfo->image_width = JDIMENSION(job->width);
    cinfo->image_height = JDIMENSION(job->height);
    cinfo->input_components = job->components;
    cinfo->in_color_space = job->colorSpace;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, job->quality, TRUE);
    for (int i = 0; i < cinfo->num_components; ++i) {
        cinfo->comp_info[i].h_samp_factor = 1;
        cinfo->comp_info[i].v_samp_factor = 1;
    }
    cinfo->optimize_coding = FALSE;
    cinfo->dct_method = JDCT_ISLOW;
    cinfo->write_JFIF_header = TRUE;
    jpeg_start_compress(cinfo, TRUE);
    if (job->exifSize > 0)
        jpeg_write_marker(cinfo, JPEG_APP0 + 1, job->exif, job->exifSize);
    if (job->iccSize > 0)
        jpeg_write_icc_profile(cinfo, job->icc, job->iccSize);

    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW rows[16];
        JDIMENSION count = std::min<JDIMENSION>(16, cinfo->image_height - cinfo->next_scanline);
        for (JDIMENSION i = 0; i < count; ++i) {
            const uchar* row = job->bits + qsizetype(cinfo->next_scanline + i) * job->bytesPerLine;
            if (job->hasAlpha && !rowIsOpaque(row, job->width)) {
                // This row needs its own flattened copy; send the rows before it first.
                if (i > 0) {
                    count = i;
                    break;
                }
                flattenRow(row, job->scratch, job->width);
                rows[0] = job->scratch;
                count = 1;
                break;
            }
            rows[i] = const_cast<JSAMPROW>(row);
        }
        jpeg_write_scanlines(cinfo, rows, count);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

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

// ---------------------------------------------------------------------------------------
// Every other format through Qt's readers.

QImage toRgba(const QImage& image) {
    QImage converted = image.convertToFormat(QImage::Format_RGBA8888);
    if (converted.isNull())
        throwTooLarge();
    return converted;
}

// Reads every frame that `reader` offers. Readers differ: animations (GIF, WebP) move to the
// next frame on each read, multi-image files (TIFF, ICO) stay on the current image until told
// to jump; the first read shows which kind this reader is. A file that announces more images
// than can be read is damaged or cut: Qt's readers stop there without an error, so the missing
// frames are reported instead of dropped.
bool readFrames(QImageReader& reader, QList<QImage>& frames, QByteArray& iccProfile, bool firstOnly,
                const QString& formatName) {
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
    if (count > 0 && frames.size() < count)
        throw AppError(QStringLiteral("La imagen %1está dañada o incompleta: se leyeron %2 de "
                                      "sus %3 imágenes.")
                           .arg(formatName)
                           .arg(frames.size())
                           .arg(count));
    return true;
}

std::uint32_t littleEndian(const uchar* p, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

// True when a run-length coded BMP (RLE8 or RLE4) ends before its end-of-bitmap code and before
// its last row: Qt's reader keeps what it decoded and leaves the rest unset.
bool isCutRleBmp(const uchar* p, qsizetype size, qsizetype at, std::int64_t height, bool rle4) {
    std::int64_t row = 0;
    while (at + 2 <= size) {
        const uchar count = p[at];
        const uchar code = p[at + 1];
        at += 2;
        if (count > 0)
            continue; // a run
        if (code == 0) {
            ++row; // end of line
        } else if (code == 1) {
            return false; // end of bitmap
        } else if (code == 2) {
            if (at + 2 > size)
                return true;
            row += p[at + 1];
            at += 2;
        } else { // literal pixels, padded to a whole 16-bit word
            const qsizetype bytes = rle4 ? (code + 1) / 2 : code;
            at += (bytes + 1) / 2 * 2;
            if (at > size)
                return true;
        }
        if (row >= height)
            return false;
    }
    return true;
}

// True when a BMP ends before the rows its header announces. Qt's BMP reader stops at the end
// of the data without an error and leaves the missing rows as whatever the memory held (or
// unset, for run-length data), so such a file is refused here instead.
bool isCutBmp(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    if (bytes.size() < 26 || !bytes.startsWith("BM"))
        return false;
    const std::uint32_t offset = littleEndian(p + 10, 4);
    const std::uint32_t headerSize = littleEndian(p + 14, 4);
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = 0;
    if (headerSize == 12) { // OS/2 core header
        width = littleEndian(p + 18, 2);
        height = littleEndian(p + 20, 2);
        bitCount = littleEndian(p + 24, 2);
    } else if (headerSize >= 40 && bytes.size() >= 34) {
        width = std::int32_t(littleEndian(p + 18, 4));
        height = std::int32_t(littleEndian(p + 22, 4));
        bitCount = littleEndian(p + 28, 2);
        compression = littleEndian(p + 30, 4);
    } else {
        return false;
    }
    if (width <= 0 || height == 0 || bitCount == 0 || bitCount > 32)
        return false; // left to the reader, which refuses it
    constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;
    if (compression == kRle8 || compression == kRle4)
        return offset >= std::uint64_t(bytes.size()) ||
               isCutRleBmp(p, bytes.size(), offset, std::abs(height), compression == kRle4);
    if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields)
        return false;
    const std::int64_t rowBytes = (width * bitCount + 31) / 32 * 4;
    return std::int64_t(offset) + rowBytes * std::abs(height) > std::int64_t(bytes.size());
}

// True when a GIF ends inside one of its blocks. Qt's GIF reader hands out the frame it was
// decoding when the data runs out, its missing rows left as background. A file that ends after
// a whole block without the closing trailer has every pixel and is kept.
bool isCutGif(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size < 13 || !(bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")))
        return false;
    const auto colourTable = [](uchar flags) {
        return qsizetype(flags & 0x80 ? 3 << ((flags & 7) + 1) : 0);
    };
    qsizetype at = 13 + colourTable(p[10]);
    // Skips a chain of data sub-blocks; false when the data ends inside it.
    const auto skipSubBlocks = [&] {
        while (at < size) {
            const uchar length = p[at++];
            if (length == 0)
                return true;
            at += length;
        }
        return false;
    };
    while (at < size) {
        const uchar block = p[at++];
        if (block == 0x3B)
            return false;    // trailer
        if (block == 0x21) { // extension: label, then sub-blocks
            ++at;
            if (!skipSubBlocks())
                return true;
        } else if (block == 0x2C) { // image: descriptor, colour table, code size, sub-blocks
            if (at + 9 >= size)
                return true;
            at += 9 + colourTable(p[at + 8]) + 1;
            if (!skipSubBlocks())
                return true;
        } else {
            return false; // damaged: left to the reader
        }
    }
    return at > size;
}

// True when a TIFF's chain of image directories, or a value one of them points to, runs past the
// end of the data. libtiff drops a page whose directory is missing and a tag whose value is,
// with a warning only, so a cut multi-page file would lose its last pages without a word.
bool isCutTiff(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size < 8 || !(bytes.startsWith("II*\0") || bytes.startsWith("MM\0*")))
        return false; // BigTIFF and anything else: left to the reader
    const bool little = p[0] == 'I';
    const auto read = [&](qsizetype at, int width) {
        std::uint32_t value = 0;
        for (int i = 0; i < width; ++i)
            value |= std::uint32_t(p[at + (little ? i : width - 1 - i)]) << (8 * i);
        return value;
    };
    static constexpr int kTypeSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    QSet<std::uint32_t> seen;
    std::uint32_t directory = read(4, 4);
    while (directory != 0 && !seen.contains(directory)) {
        seen.insert(directory);
        if (qsizetype(directory) + 2 > size)
            return true;
        const std::uint32_t entries = read(directory, 2);
        const qsizetype end = qsizetype(directory) + 2 + qsizetype(entries) * 12;
        if (end + 4 > size)
            return true;
        for (std::uint32_t i = 0; i < entries; ++i) {
            const qsizetype entry = qsizetype(directory) + 2 + qsizetype(i) * 12;
            const std::uint32_t type = read(entry + 2, 2);
            if (type >= std::size(kTypeSizes))
                continue;
            const std::uint64_t length = std::uint64_t(read(entry + 4, 4)) * kTypeSizes[type];
            if (length > 4 && read(entry + 8, 4) + length > std::uint64_t(size))
                return true;
        }
        directory = read(end, 4);
    }
    return false;
}

// True when an XBM's pixel list is not closed: Qt's reader keeps the rows it found.
bool isCutXbm(const QByteArray& bytes) {
    const qsizetype open = bytes.indexOf('{');
    return open >= 0 && bytes.indexOf('}', open) < 0;
}

// Formats whose Qt reader succeeds on a cut file with rows it never read.
bool isCut(const QByteArray& detected, const QByteArray& bytes) {
    if (detected == "bmp")
        return isCutBmp(bytes);
    if (detected == "gif")
        return isCutGif(bytes);
    if (detected == "xbm")
        return isCutXbm(bytes);
    if (detected == "tiff")
        return isCutTiff(bytes);
    return false;
}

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
    const QString name =
        detected.isEmpty() ? QString() : QString::fromLatin1(detected).toUpper() + ' ';
    if (isCut(detected, bytes))
        throw AppError(
            QStringLiteral("La imagen %1está incompleta: el archivo está cortado.").arg(name));
    if (readFrames(reader, decoded.frames, decoded.metadata.iccProfile, firstOnly, name)) {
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
        if (readFrames(tga, decoded.frames, decoded.metadata.iccProfile, firstOnly,
                       QStringLiteral("TGA "))) {
            decoded.format = QStringLiteral("tga");
            return decoded;
        }
    }
    throw AppError(
        QStringLiteral("La imagen %1está dañada o usa una variante no admitida.").arg(name));
}

// ---------------------------------------------------------------------------------------
// Orientation and resampling

QImage sample(const QImage& source, int orientation, int outWidth, int outHeight) {
    const QImage rgba = source.format() == QImage::Format_RGBA8888 ? source : toRgba(source);
    QImage result = allocateRgba(outWidth, outHeight);
    const SampleTable table = sampleTable(rgba.width(), rgba.height(), rgba.bytesPerLine(),
                                          orientation, outWidth, outHeight);
    const uchar* bits = rgba.constBits();
    const qsizetype* column = table.column.data();
    for (int y = 0; y < outHeight; ++y) {
        const uchar* base = bits + table.row[y];
        auto* out = reinterpret_cast<std::uint32_t*>(result.scanLine(y));
        for (int x = 0; x < outWidth; ++x)
            std::memcpy(out + x, base + column[x], 4);
    }
    return result;
}

bool isJpeg(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    return bytes.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool swapsAxes(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

// Decodes by content; with `firstOnly` a multi-frame format stops after its first frame.
std::optional<DecodedImage> decodeAny(const QByteArray& bytes, bool firstOnly) {
    try {
        if (isJpeg(bytes))
            return decodeJpeg(bytes);
        static constexpr uchar kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        if (bytes.size() >= 8 && std::memcmp(bytes.constData(), kPngSignature, 8) == 0)
            return decodePng(bytes);
        if (bytes.isEmpty())
            return std::nullopt;
        return decodeWithQt(bytes, firstOnly);
    } catch (const std::bad_alloc&) {
        throwTooLarge();
    }
}

} // namespace

std::optional<DecodedImage> decodeImage(const QByteArray& bytes) {
    return decodeAny(bytes, false);
}

std::optional<DecodedImage>
decodeImageToWidth(const QByteArray& bytes,
                   const std::function<int(int storedWidth, int storedHeight)>& targetWidth,
                   bool firstFrameOnly) {
    try {
        std::optional<DecodedImage> decoded;
        int width = 0;
        if (isJpeg(bytes)) {
            JpegSource source;
            decoded = source.open(bytes);
            width = targetWidth(source.width(), source.height());
            if (width > 0 && width < source.width() && decoded->metadata.orientation == 1) {
                const std::int64_t height = scaledHeight(width, source.width(), source.height());
                decoded->frames.append(source.readSampled(width, int(height)));
                return decoded;
            }
            decoded->frames.append(source.readAll());
        } else {
            decoded = decodeAny(bytes, firstFrameOnly);
            if (!decoded)
                return std::nullopt;
            width = targetWidth(decoded->width(), decoded->height());
        }
        if (firstFrameOnly && decoded->frames.size() > 1)
            decoded->frames.resize(1);
        if (width > 0)
            return resizeToWidth(*decoded, width);
        return decoded;
    } catch (const std::bad_alloc&) {
        throwTooLarge();
    }
}

QImage applyOrientation(const QImage& image, int orientation) {
    if (image.isNull() || orientation < 2 || orientation > 8)
        return image;
    try {
        const bool swapped = swapsAxes(orientation);
        return sample(image, orientation, swapped ? image.height() : image.width(),
                      swapped ? image.width() : image.height());
    } catch (const std::bad_alloc&) {
        throwTooLarge();
    }
}

DecodedImage resizeToWidth(const DecodedImage& image, int width) {
    if (width < 1)
        throw AppError(QStringLiteral("El ancho pedido para la imagen no es válido."));
    const int orientation = image.metadata.orientation >= 1 && image.metadata.orientation <= 8
                                ? image.metadata.orientation
                                : 1;
    DecodedImage result;
    result.format = image.format;
    result.metadata = image.metadata;
    if (orientation != 1) {
        result.metadata.exif = exif::withoutOrientation(image.metadata.exif);
        result.metadata.orientation = 1;
    }
    try {
        for (const QImage& frame : image.frames) {
            if (frame.isNull()) {
                result.frames.append(frame);
                continue;
            }
            const bool swapped = swapsAxes(orientation);
            const std::int64_t oldWidth = swapped ? frame.height() : frame.width();
            const std::int64_t oldHeight = swapped ? frame.width() : frame.height();
            const std::int64_t height = scaledHeight(width, oldWidth, oldHeight);
            if (height > std::numeric_limits<int>::max())
                throwTooLarge();
            result.frames.append(sample(frame, orientation, width, int(height)));
        }
    } catch (const std::bad_alloc&) {
        throwTooLarge();
    }
    return result;
}

QByteArray encodeJpeg(const QImage& image, int quality, const ImageMetadata& metadata) {
    if (image.isNull())
        throw AppError(QStringLiteral("No hay ninguna imagen que guardar como JPEG."));
    try {
        constexpr bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
        QImage source = image;
        J_COLOR_SPACE colorSpace = JCS_EXT_RGBX;
        int components = 4;
        bool hasAlpha = false;
        switch (image.format()) {
        case QImage::Format_RGBA8888:
            hasAlpha = true;
            break;
        case QImage::Format_RGBX8888:
            break;
        case QImage::Format_RGB888:
            colorSpace = JCS_RGB;
            components = 3;
            break;
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
            if (littleEndian) {
                colorSpace = JCS_EXT_BGRX;
                hasAlpha = image.format() == QImage::Format_ARGB32;
                break;
            }
            [[fallthrough]];
        default:
            source = toRgba(image);
            hasAlpha = true;
            break;
        }

        // Markers that do not fit are left out rather than written broken: one APP1 segment
        // holds at most 65533 bytes, and the ICC chunk count is one byte.
        const QByteArray& exifBlock = metadata.exif;
        const bool writeExif = !exifBlock.isEmpty() && exifBlock.size() <= 65533;
        const QByteArray& icc = metadata.iccProfile;
        const bool writeIcc = !icc.isEmpty() && icc.size() <= qsizetype(255) * 65519;

        std::vector<uchar> scratch(hasAlpha ? size_t(source.width()) * 4 : 0);
        const JpegEncodeJob job{source.constBits(),
                                source.bytesPerLine(),
                                source.width(),
                                source.height(),
                                colorSpace,
                                components,
                                hasAlpha,
                                scratch.data(),
                                std::clamp(quality, 1, 100),
                                reinterpret_cast<const uchar*>(exifBlock.constData()),
                                writeExif ? unsigned(exifBlock.size()) : 0u,
                                reinterpret_cast<const uchar*>(icc.constData()),
                                writeIcc ? unsigned(icc.size()) : 0u};

        OutputBuffer out;
        const std::uint64_t estimate =
            std::uint64_t(source.width()) * std::uint64_t(source.height()) / 4 +
            std::uint64_t(job.exifSize) + job.iccSize + 64 * 1024;
        if (!out.reserve(size_t(std::min<std::uint64_t>(estimate, 256u << 20))))
            throwTooLarge();

        jpeg_compress_struct cinfo;
        JpegError error;
        installJpegErrorHandler(&error);
        struct Guard {
            jpeg_compress_struct* cinfo;
            bool created = false;
            ~Guard() {
                if (created)
                    jpeg_destroy_compress(cinfo);
            }
        } guard{&cinfo};
        if (!jpegCreateCompress(&cinfo, &error))
            throwTooLarge();
        guard.created = true;
        JpegDestination destination{};
        destination.out = &out;
        if (!jpegEncode(&cinfo, &error, &destination, &job)) {
            if (error.code == JERR_OUT_OF_MEMORY)
                throwTooLarge();
            throw AppError(QStringLiteral("No se pudo codificar la imagen como JPEG."));
        }
        return out.toByteArray();
    } catch (const std::bad_alloc&) {
        throwTooLarge();
    }
}

QByteArray encodeJpeg(const DecodedImage& image, int quality) {
    if (image.frames.isEmpty())
        throw AppError(QStringLiteral("No hay ninguna imagen que guardar como JPEG."));
    return encodeJpeg(image.frames.first(), quality, image.metadata);
}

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

std::optional<DecodedImage> decodeImageReduced(const QByteArray& bytes, QSize box,
                                               QSize* storedSize) {
    if (!isJpeg(bytes)) {
        std::optional<DecodedImage> decoded = decodeImage(bytes);
        if (decoded && storedSize)
            *storedSize = QSize(decoded->width(), decoded->height());
        return decoded;
    }
    try {
        JpegSource source;
        DecodedImage decoded = source.open(bytes);
        if (storedSize)
            *storedSize = QSize(source.width(), source.height());
        if (swapsAxes(decoded.metadata.orientation))
            box.transpose();
        unsigned denominator = 1;
        while (denominator < 8 &&
               std::int64_t(source.width()) / (denominator * 2) >= std::max(1, box.width()) &&
               std::int64_t(source.height()) / (denominator * 2) >= std::max(1, box.height()))
            denominator *= 2;
        // At 1/8 a progressive file's DC scans are all that is needed (see jpegDcScans).
        const QByteArray dcScans =
            denominator == 8 && source.isProgressive() ? jpegDcScans(bytes) : QByteArray();
        if (!dcScans.isEmpty()) {
            JpegSource dcSource;
            dcSource.open(dcScans);
            decoded.frames.append(dcSource.readScaled(8));
        } else {
            decoded.frames.append(source.readScaled(denominator));
        }
        return decoded;
    } catch (const std::bad_alloc&) {
        throwTooLarge();
    }
}

std::uint64_t decodeScratchBytes(const QByteArray& bytes) {
    if (!isJpeg(bytes))
        return 0;
    try {
        JpegSource source;
        source.open(bytes);
        return source.coefficientBufferBytes();
    } catch (...) {
        return 0; // the decode itself reports what is wrong with the file
    }
}

} // namespace zorbel::imaging
