#include "platform/dialog_parent.h"

#include <QTest>
#include <QWidget>

#include <memory>

using namespace zorbel;

// The window a session's dialogs open over: held weakly, since the session outlives screens.
class DialogParentTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void goneWindowIsNoParent();
};

void DialogParentTest::goneWindowIsNoParent() {
    DialogParent parent;
    QCOMPARE(parent.get(), nullptr);
    auto window = std::make_unique<QWidget>();
    parent.set(window.get());
    QCOMPARE(parent.get(), window.get());
    window.reset(); // the screen is closed; the session stays
    QCOMPARE(parent.get(), nullptr);
    QWidget other;
    parent.set(&other);
    QCOMPARE(parent.get(), &other);
    parent.set(nullptr);
    QCOMPARE(parent.get(), nullptr);
}

QTEST_MAIN(DialogParentTest)
#include "tst_dialog_parent.moc"
