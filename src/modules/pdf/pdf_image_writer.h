#pragma once

#include "modules/pdf/pdf_document.h"
#include "platform/files.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace zorbel::pdf {

// A document of image pages written straight into its file as the pages come, one A4 portrait
// page per image (see fitOnA4), so that no more than one image is held for it at a time. The
// file appears under its name only once commit() succeeds; a writer dropped before that leaves
// nothing behind. Failures throw AppError.
class ImagePdfWriter {
public:
    explicit ImagePdfWriter(const QString& target);

    // Appends a page showing `image` upright and fitted; its data is written at once.
    void addPage(const PdfImage& image);

    // Writes the page tree and the cross-reference table, flushes the file to disk and puts it
    // under its name.
    void commit();

private:
    qint64 newObject(); // the number of the next object, its offset being the file's end
    void writeObject(qint64 number, const QByteArray& body);
    void writeStream(qint64 number, const QByteArray& dictionary, const QByteArray& data);

    AtomicFileWriter file_;
    std::vector<qint64> offsets_; // of object n at n - 1
    std::vector<qint64> pages_;
    bool transparency_ = false;
};

// The end of a PDF file whose object n starts at offsets[n - 1]: the cross-reference table, which
// starts at `tableOffset`, and the trailer naming object `root` as the catalog, with a file
// identifier made from the table's offset, the moment and `salt`.
QByteArray pdfFileEnd(const std::vector<qint64>& offsets, qint64 root, qint64 tableOffset,
                      qint64 salt);

} // namespace zorbel::pdf
