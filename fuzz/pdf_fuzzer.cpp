// Feeds arbitrary bytes to the PDF reading of "info", split and merge: open the document, count
// its pages, trim shared resources, read ahead for copying, copy every page into a new document
// and save it. Every failure must arrive as AppError (anything else escaping is a finding), and
// a document that was read must save to one that opens again with the pages copied.

#include "models/app_error.h"
#include "modules/pdf/pdf_document.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace zorbel;

namespace {

// Copying is linear in the pages; a few suffice to reach every code path.
constexpr qint64 kMaxPagesCopied = 8;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString name = QStringLiteral("fuzz.pdf");
    QByteArray saved;
    qint64 copied = 0;
    try {
        pdf::PdfSource source = pdf::PdfSource::openBytes(bytes, name);
        const qint64 pages = source.pageCount();
        if (pages < 0)
            std::abort();
        (void)source.byteSize();
        // Split trims the source first; merge reads ahead instead. Both are tried, on alternate
        // inputs, as each changes what copying finds already parsed.
        if (size % 2 == 0)
            source.trimSharedResources();
        else
            source.prepareForCopying();
        pdf::PdfBuilder builder;
        for (qint64 page = 0; page < pages && page < kMaxPagesCopied; ++page)
            builder.copyPage(source, page);
        copied = builder.pageCount();
        saved = builder.save();
    } catch (const AppError&) {
        return 0;
    }
    try {
        pdf::PdfSource reopened = pdf::PdfSource::openBytes(saved, name);
        if (reopened.pageCount() != copied)
            std::abort();
    } catch (const AppError&) {
        std::abort(); // what was written cannot be read back
    }
    return 0;
}
