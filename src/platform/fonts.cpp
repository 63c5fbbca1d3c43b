#include "platform/fonts.h"

#include <QFontDatabase>

static void initZorbelResources() {
    Q_INIT_RESOURCE(resources);
}

namespace zorbel {

bool loadEmbeddedFonts() {
    static const bool loaded = [] {
        initZorbelResources();
        bool ok = true;
        for (const char* file :
             {":/fonts/Inter-Regular.otf", ":/fonts/Inter-Medium.otf", ":/fonts/Inter-SemiBold.otf",
              ":/fonts/Inter-Bold.otf", ":/fonts/MaterialIcons-Regular.ttf"})
            ok = QFontDatabase::addApplicationFont(QString::fromLatin1(file)) >= 0 && ok;
        return ok;
    }();
    return loaded;
}

QString iconFontFamily() {
    return QStringLiteral("Material Icons");
}

QFont literalFont(QFont font) {
    // Qt 6.4 cannot switch single OpenType features off (QFont::setFeature came in 6.7), so the
    // whole optional shaping step is skipped; Qt keeps it for scripts that require it.
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

} // namespace zorbel
