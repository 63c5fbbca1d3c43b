// Feeds arbitrary text to the colour parser of the QR styling and checks what it promises:
// either no colour or an opaque one, and a colour written back as "#RRGGBB" reads back as
// itself.

#include "modules/qr/qr_colors.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace zorbel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Both readings of the bytes, so that mutations reach non-Latin characters too.
    const QString inputs[] = {QString::fromUtf8(bytes), QString::fromLatin1(bytes)};
    for (const QString& input : inputs) {
        const std::optional<QrArgb> color = colorFromHex(input);
        if (!color)
            continue;
        if ((*color >> 24) != 0xFF)
            std::abort();
        const QString hex = colorToHex(*color);
        if (hex.size() != 7 || colorFromHex(hex) != color || hex.toUpper() != hex)
            std::abort();
        if (colorToHex(*colorFromHex(hex.mid(1).toLower())) != hex)
            std::abort();
    }
    return 0;
}
