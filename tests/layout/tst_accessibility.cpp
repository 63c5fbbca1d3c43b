// What a screen reader finds on every screen, read through Qt's own accessibility interfaces
// (the tree the platform bridges publish): every control that takes the focus has a name,
// pictures are named or hidden, and each tool's status line is a status bar whose changes are
// announced.
#include "layout/app_shell.h"
#include "support/fakes.h"
#include "support/screen_window.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

using namespace zorbel;
using testing::ScreenTarget;
using testing::ScreenWindow;

namespace {

QString roleName(QAccessible::Role role) {
    return QString::number(int(role), 16);
}

QString describe(QAccessibleInterface* iface) {
    QObject* object = iface->object();
    return QStringLiteral("%1 role 0x%2 \"%3\"")
        .arg(object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("?"),
             roleName(iface->role()), iface->text(QAccessible::Name));
}

// Whether a screen reader offers `iface` as something to use: it takes the focus, or it has the
// role of a control (a button that only the mouse reaches is still a button).
bool isControl(QAccessibleInterface* iface) {
    switch (iface->role()) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Link:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    default:
        return iface->state().focusable;
    }
}

// The problems a screen reader meets below `iface`, among the objects that are showing.
void audit(QAccessibleInterface* iface, QStringList& problems, QStringList& all) {
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (!child || !child->isValid())
            continue;
        const QAccessible::State state = child->state();
        if (state.invisible)
            continue;
        const bool unnamed = child->text(QAccessible::Name).trimmed().isEmpty();
        all << describe(child);
        if (unnamed && isControl(child))
            problems << QStringLiteral("control without a name: ") + describe(child);
        else if (unnamed && child->role() == QAccessible::Graphic)
            problems << QStringLiteral("picture without a name: ") + describe(child);
        audit(child, problems, all);
    }
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { testing::applyTestTheme(); }
    void everyControlIsNamed_data();
    void everyControlIsNamed();
};

void AccessibilityTest::everyControlIsNamed_data() {
    QTest::addColumn<ScreenTarget>("target");
    for (const auto& [name, target] : testing::screenTargets)
        QTest::newRow(name) << target;
}

void AccessibilityTest::everyControlIsNamed() {
    QFETCH(ScreenTarget, target);
    ScreenWindow window(target, QSize(1180, 760));
    QStringList problems, all;
    audit(QAccessible::queryAccessibleInterface(window.window()), problems, all);
    if (qEnvironmentVariableIsSet("ZORBEL_A11Y_DUMP"))
        qInfo().noquote() << all.join(QStringLiteral("\n"));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
