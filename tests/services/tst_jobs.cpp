#include "models/app_error.h"
#include "services/jobs.h"

#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <stdexcept>

using namespace zorbel;

class JobsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void deliversOnTheContextThread();
    void contextGoneDropsTheDeliveryOnly();
    void failureReachesFailed();
    void describeFailureWording_data();
    void describeFailureWording();
    void orderedLaneKeepsSubmissionOrder();
};

void JobsTest::deliversOnTheContextThread() {
    QObject context;
    QThread* worker = nullptr;
    QThread* deliveredOn = nullptr;
    int result = 0;
    JobRunner::run(
        JobPool::cpu, &context,
        [&worker] {
            worker = QThread::currentThread();
            return 42;
        },
        [&](int value) {
            deliveredOn = QThread::currentThread();
            result = value;
        },
        [](std::exception_ptr) { QFAIL("no failure expected"); });
    QTRY_COMPARE(result, 42);
    QVERIFY(worker && worker != QThread::currentThread());
    QCOMPARE(deliveredOn, context.thread());
}

void JobsTest::contextGoneDropsTheDeliveryOnly() {
    QSemaphore release;
    std::atomic<bool> finished{false};
    bool delivered = false;
    auto* context = new QObject;
    JobRunner::run(
        JobPool::files, context,
        [&] {
            release.acquire();
            finished = true;
        },
        [&] { delivered = true; }, [&](std::exception_ptr) { delivered = true; });
    delete context;
    release.release();
    QTRY_VERIFY(finished.load());
    JobRunner::pool(JobPool::files).waitForDone();
    QTest::qWait(50);
    QVERIFY(!delivered);
}

void JobsTest::failureReachesFailed() {
    QObject context;
    QString text;
    JobRunner::run(
        JobPool::cpu, &context, []() -> int { throw AppError(QStringLiteral("Falló.")); },
        [](int) { QFAIL("no result expected"); },
        [&](std::exception_ptr failure) { text = describeFailure(failure); });
    QTRY_COMPARE(text, QStringLiteral("Exception: Falló."));
}

void JobsTest::describeFailureWording_data() {
    QTest::addColumn<int>("kind"); // 0 AppError, 1 std::runtime_error, 2 bad_alloc, 3 an int
    QTest::addColumn<QString>("outOfMemory");
    QTest::addColumn<QString>("unexpected");
    QTest::addColumn<bool>("prefixDescription");
    QTest::addColumn<QString>("text");
    const QString none;
    QTest::newRow("ours") << 0 << "Sin memoria."
                          << "Inesperado." << true << "Exception: Nuestro.";
    QTest::newRow("other, own description") << 1 << none << none << true << "Exception: roto";
    QTest::newRow("other, bare description") << 1 << none << none << false << "roto";
    QTest::newRow("other, caller's message")
        << 1 << none << "Error inesperado al procesar el PDF." << true
        << "Exception: Error inesperado al procesar el PDF.";
    QTest::newRow("out of memory, caller's message")
        << 2 << "No hay memoria suficiente." << none << true
        << "Exception: No hay memoria suficiente.";
    QTest::newRow("out of memory, as any other")
        << 2 << none << "Inesperado." << true << "Exception: Inesperado.";
    QTest::newRow("not an exception")
        << 3 << none << none << true << "Exception: Error inesperado.";
}

void JobsTest::describeFailureWording() {
    QFETCH(int, kind);
    QFETCH(QString, outOfMemory);
    QFETCH(QString, unexpected);
    QFETCH(bool, prefixDescription);
    QFETCH(QString, text);
    std::exception_ptr failure;
    try {
        switch (kind) {
        case 0:
            throw AppError(QStringLiteral("Nuestro."));
        case 1:
            throw std::runtime_error("roto");
        case 2:
            throw std::bad_alloc();
        default:
            throw 7;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    QCOMPARE(describeFailure(failure, {outOfMemory, unexpected, prefixDescription}), text);
}

void JobsTest::orderedLaneKeepsSubmissionOrder() {
    QObject context;
    QMutex lock;
    QList<int> ran;
    QList<int> delivered;
    constexpr int count = 12;
    for (int i = 0; i < count; ++i) {
        JobRunner::run(
            JobPool::ordered, &context,
            [&, i] {
                QThread::usleep((count - i) * 300); // earlier jobs take longer
                const QMutexLocker locker(&lock);
                ran << i;
                return i;
            },
            [&](int value) { delivered << value; }, [](std::exception_ptr) {});
    }
    QTRY_COMPARE(delivered.size(), count);
    QList<int> expected;
    for (int i = 0; i < count; ++i)
        expected << i;
    QCOMPARE(ran, expected);
    QCOMPARE(delivered, expected);
}

QTEST_GUILESS_MAIN(JobsTest)
#include "tst_jobs.moc"
