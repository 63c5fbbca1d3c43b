#include "components/elided_label.h"
#include "components/progress_ring.h"
#include "components/status_line.h"
#include "support/fakes.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace zorbel;

class StatusLineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { testing::applyTestTheme(); }
    void openButtonFollowsThePath_data();
    void openButtonFollowsThePath();
    void textOnTwoLinesAndRingOnlyWhileBusy();
};

void StatusLineTest::openButtonFollowsThePath_data() {
    QTest::addColumn<QStringList>("paths"); // set one after the other
    QTest::addColumn<bool>("enabled");
    const QString file = QStringLiteral("/tmp/salida/zorbel_qr_1.png");
    QTest::newRow("never set") << QStringList() << false;
    QTest::newRow("a path") << QStringList{file} << true;
    QTest::newRow("cleared again") << QStringList{file, QString()} << false;
    QTest::newRow("replaced") << QStringList{QStringLiteral("/tmp/a.pdf"), file} << true;
}

void StatusLineTest::openButtonFollowsThePath() {
    QFETCH(QStringList, paths);
    QFETCH(bool, enabled);
    StatusLine line(QStringLiteral("Abrir ubicación"));
    QSignalSpy opened(&line, &StatusLine::openRequested);
    for (const QString& path : paths)
        line.setOpenPath(path);
    line.show();
    QVERIFY(QTest::qWaitForWindowExposed(&line));

    QPushButton* button = line.openButton();
    QCOMPARE(button->text(), QStringLiteral("Abrir ubicación"));
    QCOMPARE(button->isEnabled(), enabled);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(opened.size(), enabled ? 1 : 0);
    if (enabled)
        QCOMPARE(opened.first().first().toString(), paths.last());
}

void StatusLineTest::textOnTwoLinesAndRingOnlyWhileBusy() {
    StatusLine line;
    QVERIFY(!line.openButton()); // no open text, no button
    const QString text = QStringLiteral("Compresión finalizada. 12 archivo(s) procesado(s). ");
    line.setText(text.repeated(20));
    line.resize(400, 200);
    line.show();
    QVERIFY(QTest::qWaitForWindowExposed(&line));
    QCOMPARE(line.label()->maxLines(), 2);
    const QStringList shown = line.label()->visibleLines();
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown.last().endsWith(QChar(0x2026)));

    QVERIFY(line.progressRing()->isHidden());
    line.setBusy(true, 0.5, QStringLiteral("3/6"));
    QVERIFY(!line.progressRing()->isHidden());
    QCOMPARE(line.progressRing()->value(), std::optional<double>(0.5));
    QCOMPARE(line.countLabel()->text(), QStringLiteral("3/6"));
    QVERIFY(!line.countLabel()->isHidden());
    line.setBusy(false);
    QVERIFY(line.progressRing()->isHidden());
    QVERIFY(line.countLabel()->isHidden());
}

QTEST_MAIN(StatusLineTest)
#include "tst_status_line.moc"
