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

} // namespace zorbel
