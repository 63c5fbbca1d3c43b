#include "platform/icons.h"

#include "platform/fonts.h"

#include <QHash>
#include <QPainter>
#include <QTextLayout>

namespace zorbel {

namespace {
// Names newer than the packaged font, with the closest glyph it has.
const QHash<QString, QString>& alternatives() {
    static const QHash<QString, QString> table{
        {QStringLiteral("qr_code_2"), QStringLiteral("qr_code")},
        {QStringLiteral("qr_code"), QStringLiteral("crop_free")},
    };
    return table;
}
} // namespace

bool Icons::hasGlyph(const QString& ligature) {
    if (ligature.isEmpty())
        return false;
    QTextLayout layout(ligature, font(24));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns())
        glyphs += run.glyphIndexes().size();
    return glyphs == 1;
}

QString Icons::glyph(const QString& name) {
    static QHash<QString, QString> cache;
    if (auto found = cache.constFind(name); found != cache.constEnd())
        return *found;
    QString candidate = name;
    QString result;
    for (int step = 0; step < 4 && !candidate.isEmpty(); ++step) {
        if (hasGlyph(candidate)) {
            result = candidate;
            break;
        }
        if (candidate.endsWith(QLatin1String("_rounded")))
            candidate.chop(int(sizeof("_rounded") - 1));
        else
            candidate = alternatives().value(candidate);
    }
    cache.insert(name, result);
    return result;
}

QFont Icons::font(int pixelSize) {
    loadEmbeddedFonts();
    QFont iconFont(iconFontFamily());
    iconFont.setPixelSize(pixelSize);
    iconFont.setStyleStrategy(QFont::PreferAntialias);
    return iconFont;
}

void Icons::paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color,
                  int pixelSize) {
    painter.save();
    painter.setFont(font(pixelSize));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, glyph(name));
    painter.restore();
}

QPixmap Icons::pixmap(const QString& name, const QColor& color, int pixelSize,
                      qreal devicePixelRatio) {
    const int side = qCeil(pixelSize * devicePixelRatio);
    QPixmap pixmap(side, side);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(painter, QRectF(0, 0, pixelSize, pixelSize), name, color, pixelSize);
    return pixmap;
}

QIcon Icons::icon(const QString& name, const QColor& color, int pixelSize) {
    // One icon per name, colour and size for the whole run: Qt caches the pixmaps it scales
    // for an icon under that icon's own key, so a new icon for every screen built would leave
    // new pixmaps in that cache at every visit. Used on the interface thread only.
    static QHash<QString, QIcon> made;
    const QString key = QStringLiteral("%1|%2|%3").arg(name).arg(color.rgba()).arg(pixelSize);
    if (auto found = made.constFind(key); found != made.constEnd())
        return *found;
    QIcon result;
    result.addPixmap(pixmap(name, color, pixelSize), QIcon::Normal);
    result.addPixmap(pixmap(name, QColor(color.red(), color.green(), color.blue(), 110), pixelSize),
                     QIcon::Disabled);
    made.insert(key, result);
    return result;
}

} // namespace zorbel
