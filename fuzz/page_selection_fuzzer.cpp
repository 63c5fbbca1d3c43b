// Feeds arbitrary text to the page-selection parser and checks what it promises: every index
// within the document and the list strictly ascending. The first two bytes give the page
// count, the rest is the text as UTF-8.

#include "modules/pdf/page_selection.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const qint64 pageCount = qint64(data[0]) << 8 | data[1];
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    const std::vector<qint64> pages = zorbel::parsePageSelection(text, pageCount);
    if (qint64(pages.size()) > pageCount)
        std::abort();
    qint64 previous = -1;
    for (qint64 page : pages) {
        if (page < 0 || page >= pageCount || page <= previous)
            std::abort();
        previous = page;
    }
    return 0;
}
