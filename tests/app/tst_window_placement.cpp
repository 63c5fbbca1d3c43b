#include "app/window_placement.h"

#include <QTest>

using namespace zorbel;

Q_DECLARE_METATYPE(QList<zorbel::DisplayInfo>)

class WindowPlacementTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void centresOnDisplayUnderPointer_data();
    void centresOnDisplayUnderPointer();
};

void WindowPlacementTest::centresOnDisplayUnderPointer_data() {
    QTest::addColumn<QList<DisplayInfo>>("displays");
    QTest::addColumn<int>("primary");
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<QPointF>("expected");

    // A 1920 × 1080 primary with a 40 px task bar at the bottom, and a 1280 × 1024 display on
    // its left with a 30 px bar at the top.
    const DisplayInfo main{QSizeF(1920, 1080), QPointF(0, 0), QSizeF(1920, 1040)};
    const DisplayInfo left{QSizeF(1280, 1024), QPointF(-1280, 30), QSizeF(1280, 994)};
    const QList<DisplayInfo> two{main, left};

    QTest::newRow("pointer on primary") << two << 0 << QPointF(500, 500) << QPointF(370, 140);
    QTest::newRow("pointer on secondary")
        << two << 0 << QPointF(-10, 600) << QPointF(-1280 + 50, 30 + 117);
    QTest::newRow("pointer outside every display: primary")
        << two << 0 << QPointF(5000, 5000) << QPointF(370, 140);
    QTest::newRow("pointer outside, primary is second")
        << two << 1 << QPointF(5000, 5000) << QPointF(-1230, 147);
    // The display's rectangle is its work-area origin with its full size.
    QTest::newRow("below the work area but inside full size from its origin")
        << two << 0 << QPointF(-100, 1050) << QPointF(-1230, 147);
    QTest::newRow("left edge belongs to the display, right edge does not")
        << two << 1 << QPointF(0, 500) << QPointF(370, 140);
    QTest::newRow("work area missing: full size at origin")
        << QList<DisplayInfo>{{QSizeF(1600, 900), std::nullopt, std::nullopt}} << 0
        << QPointF(10, 10) << QPointF(210, 70);
    QTest::newRow("odd free space gives half pixels")
        << QList<DisplayInfo>{{QSizeF(1365, 767), QPointF(0, 0), QSizeF(1365, 767)}} << 0
        << QPointF(1, 1) << QPointF(92.5, 3.5);
    QTest::newRow("display smaller than the window: negative offset")
        << QList<DisplayInfo>{{QSizeF(1024, 600), QPointF(0, 0), QSizeF(1024, 600)}} << 0
        << QPointF(1, 1) << QPointF(-78, -80);
}

void WindowPlacementTest::centresOnDisplayUnderPointer() {
    QFETCH(QList<DisplayInfo>, displays);
    QFETCH(int, primary);
    QFETCH(QPointF, pointer);
    QFETCH(QPointF, expected);
    QCOMPARE(centeredWindowPosition(displays, primary, pointer, QSizeF(1180, 760)), expected);
}

QTEST_APPLESS_MAIN(WindowPlacementTest)
#include "tst_window_placement.moc"
