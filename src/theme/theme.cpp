#include "theme/theme.h"

namespace zorbel::theme {

QString css(QRgb argb) {
    const QColor c = color(argb);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

} // namespace zorbel::theme
