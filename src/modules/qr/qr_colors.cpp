#include "modules/qr/qr_colors.h"

namespace zorbel {

QString colorToHex(QrArgb color) {
    return QStringLiteral("#%1").arg(color & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

std::optional<QrArgb> colorFromHex(const QString& text) {
    QString digits = text.trimmed();
    digits.remove(QLatin1Char('#'));
    if (digits.size() == 3) {
        QString doubled;
        for (const QChar c : digits)
            doubled.append(c).append(c);
        digits = doubled;
    }
    if (digits.size() != 6)
        return std::nullopt;
    QrArgb rgb = 0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        int value;
        if (u >= u'0' && u <= u'9')
            value = u - u'0';
        else if (u >= u'a' && u <= u'f')
            value = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            value = u - u'A' + 10;
        else
            return std::nullopt;
        rgb = (rgb << 4) | QrArgb(value);
    }
    return 0xFF000000u | rgb;
}

QString colorHexProblem(const QString& text) {
    if (colorFromHex(text))
        return {};
    QString digits = text.trimmed();
    digits.remove(QLatin1Char('#'));
    if (digits.isEmpty())
        return QStringLiteral("Escribe un color, por ejemplo #0B4EA2.");
    for (const QChar c : digits) {
        if (!c.isDigit() || c.unicode() > u'9') {
            const char16_t u = c.toLower().unicode();
            if (u < u'a' || u > u'f')
                return QStringLiteral("«%1» no es una cifra hexadecimal: usa 0-9 y A-F.").arg(c);
        }
    }
    return QStringLiteral("Tiene %1 cifra(s); un color lleva 6 (o 3), como #0B4EA2.")
        .arg(digits.size());
}

} // namespace zorbel
