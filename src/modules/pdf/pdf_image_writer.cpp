#include "modules/pdf/pdf_image_writer.h"

#include "models/app_error.h"

#include <QCryptographicHash>
#include <QDateTime>

namespace zorbel::pdf {

namespace {

QByteArray number(double value) {
    return QByteArray::number(value, 'f', 4);
}

QByteArray reference(qint64 object) {
    return QByteArray::number(object) + " 0 R";
}

// Objects 1 and 2 are written last, once every page is known.
constexpr qint64 catalogObject = 1;
constexpr qint64 pagesObject = 2;

// The image's unit square mapped onto the placement, turned and mirrored as the EXIF
// orientation says (sample row 0 is the top of the unit square).
QByteArray drawing(const PdfImage& image) {
    const bool quarterTurn = image.orientation >= 5 && image.orientation <= 8;
    const double shownWidth = quarterTurn ? image.height : image.width;
    const double shownHeight = quarterTurn ? image.width : image.height;
    const Placement at = fitOnA4(shownWidth, shownHeight);
    const double w = at.width, h = at.height, x = at.x, y = at.y;
    double m[6];
    switch (image.orientation) {
    case 2:
        m[0] = -w, m[1] = 0, m[2] = 0, m[3] = h, m[4] = x + w, m[5] = y;
        break;
    case 3:
        m[0] = -w, m[1] = 0, m[2] = 0, m[3] = -h, m[4] = x + w, m[5] = y + h;
        break;
    case 4:
        m[0] = w, m[1] = 0, m[2] = 0, m[3] = -h, m[4] = x, m[5] = y + h;
        break;
    case 5:
        m[0] = 0, m[1] = -h, m[2] = -w, m[3] = 0, m[4] = x + w, m[5] = y + h;
        break;
    case 6:
        m[0] = 0, m[1] = -h, m[2] = w, m[3] = 0, m[4] = x, m[5] = y + h;
        break;
    case 7:
        m[0] = 0, m[1] = h, m[2] = w, m[3] = 0, m[4] = x, m[5] = y;
        break;
    case 8:
        m[0] = 0, m[1] = h, m[2] = -w, m[3] = 0, m[4] = x + w, m[5] = y;
        break;
    default:
        m[0] = w, m[1] = 0, m[2] = 0, m[3] = h, m[4] = x, m[5] = y;
        break;
    }
    QByteArray content = "q";
    for (double value : m)
        content += ' ' + number(value);
    content += " cm /Im1 Do Q\n";
    return content;
}

QByteArray imageDictionary(int width, int height, const char* colorSpace) {
    return "/Type /XObject /Subtype /Image /Width " + QByteArray::number(width) + " /Height " +
           QByteArray::number(height) + " /BitsPerComponent 8 /ColorSpace " + colorSpace;
}

} // namespace

ImagePdfWriter::ImagePdfWriter(const QString& target) : file_(target) {
    offsets_.assign(2, 0);
    // The binary comment marks the file as binary for programs that guess; the version is
    // raised in place when a page needs a later one.
    file_.write(QByteArray("%PDF-1.3\n%\xBF\xF7\xA2\xFE\n"));
}

qint64 ImagePdfWriter::newObject() {
    offsets_.push_back(0);
    return qint64(offsets_.size());
}

void ImagePdfWriter::writeObject(qint64 number, const QByteArray& body) {
    offsets_[size_t(number - 1)] = file_.size();
    file_.write(QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n");
}

void ImagePdfWriter::writeStream(qint64 number, const QByteArray& dictionary,
                                 const QByteArray& data) {
    offsets_[size_t(number - 1)] = file_.size();
    file_.write(QByteArray::number(number) + " 0 obj\n<< " + dictionary + " /Length " +
                QByteArray::number(data.size()) + " >>\nstream\n");
    file_.write(data);
    file_.write(QByteArray("\nendstream\nendobj\n"));
}

void ImagePdfWriter::addPage(const PdfImage& image) {
    const qint64 imageObject = newObject();
    const qint64 maskObject = image.alpha.isEmpty() ? 0 : newObject();
    const qint64 contentObject = newObject();
    const qint64 pageObject = newObject();

    const char* colorSpace = image.components == 1   ? "/DeviceGray"
                             : image.components == 4 ? "/DeviceCMYK"
                                                     : "/DeviceRGB";
    QByteArray dictionary = imageDictionary(image.width, image.height, colorSpace);
    if (image.components == 4 && image.invertedCmyk)
        dictionary += " /Decode [1 0 1 0 1 0 1 0]";
    if (maskObject)
        dictionary += " /SMask " + reference(maskObject);
    dictionary += image.jpeg ? " /Filter /DCTDecode" : " /Filter /FlateDecode";
    writeStream(imageObject, dictionary, image.data);
    if (maskObject) {
        writeStream(maskObject,
                    imageDictionary(image.width, image.height, "/DeviceGray") +
                        " /Filter /FlateDecode",
                    image.alpha);
        transparency_ = true; // soft masks came with PDF 1.4
    }
    writeStream(contentObject, {}, drawing(image));
    writeObject(pageObject, "<< /Type /Page /Parent " + reference(pagesObject) +
                                " /MediaBox [0 0 " + number(a4Width) + ' ' + number(a4Height) +
                                "] /Resources << /XObject << /Im1 " + reference(imageObject) +
                                " >> >> /Contents " + reference(contentObject) + " >>");
    pages_.push_back(pageObject);
}

void ImagePdfWriter::commit() {
    QByteArray kids;
    for (qint64 page : pages_)
        kids += (kids.isEmpty() ? "" : " ") + reference(page);
    writeObject(pagesObject, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                 QByteArray::number(qint64(pages_.size())) + " >>");
    writeObject(catalogObject, "<< /Type /Catalog /Pages " + reference(pagesObject) + " >>");

    file_.write(pdfFileEnd(offsets_, catalogObject, file_.size(), qint64(pages_.size())));
    if (transparency_)
        file_.overwrite(0, QByteArray("%PDF-1.4"));
    file_.commit();
}

QByteArray pdfFileEnd(const std::vector<qint64>& offsets, qint64 root, qint64 tableOffset,
                      qint64 salt) {
    const qint64 count = qint64(offsets.size()) + 1;
    QByteArray tail = "xref\n0 " + QByteArray::number(count) + "\n0000000000 65535 f \n";
    tail.reserve(tail.size() + count * 20 + 200);
    for (qint64 offset : offsets)
        tail += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // A file identifier unique to this document: its size and the moment it was made.
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(QByteArray::number(tableOffset) + ' ' +
                 QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + ' ' +
                 QByteArray::number(salt));
    const QByteArray id = '<' + hash.result().toHex() + '>';
    tail += "trailer\n<< /Size " + QByteArray::number(count) + " /Root " + reference(root) +
            " /ID [" + id + id + "] >>\nstartxref\n" + QByteArray::number(tableOffset) +
            "\n%%EOF\n";
    return tail;
}

} // namespace zorbel::pdf
