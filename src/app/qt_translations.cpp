#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTranslator>

// Static libraries keep their resources only when something asks for them.
static void initZorbelResources() {
    Q_INIT_RESOURCE(resources);
}

namespace zorbel {

bool installQtSpanishTexts() {
    // Owned by the application; a second call while it lives changes nothing.
    static QPointer<QTranslator> translator;
    if (translator)
        return true;
    initZorbelResources();
    auto* loaded = new QTranslator(QCoreApplication::instance());
    if (!loaded->load(QStringLiteral(":/translations/qtbase_es.qm")) ||
        !QCoreApplication::installTranslator(loaded)) {
        delete loaded;
        return false;
    }
    translator = loaded;
    return true;
}

} // namespace zorbel
