#include "services/jobs.h"

#include <QThread>
#include <QThreadPool>

#include <array>
#include <atomic>

namespace zorbel {

namespace {

// The program's pools, made on first use from any thread and kept until the process ends;
// JobRunner::shutdown drains them while the libraries the jobs use are still alive.
struct Pools {
    std::array<QThreadPool, 4> pools;
    std::atomic<bool> leaving{false};

    Pools() {
        pools[size_t(JobPool::cpu)].setMaxThreadCount(QThread::idealThreadCount());
        pools[size_t(JobPool::files)].setMaxThreadCount(8);
        pools[size_t(JobPool::ordered)].setMaxThreadCount(1);
        pools[size_t(JobPool::disposal)].setMaxThreadCount(1);
    }
    ~Pools() { drain(); }

    void drain() {
        leaving = true;
        for (QThreadPool& pool : pools)
            pool.waitForDone();
    }
};

Pools& pools() {
    static Pools shared;
    return shared;
}

} // namespace

namespace jobs_detail {

Relay::Relay(QObject* context, std::function<void()> deliver) {
    connect(this, &Relay::finished, context, std::move(deliver), Qt::QueuedConnection);
    // Emitted and deleted on the worker: an object of no thread may be, and it receives nothing.
    moveToThread(nullptr);
}

void start(JobPool pool, std::function<void()> work) {
    JobRunner::pool(pool).start([work = std::move(work)] {
        try {
            work();
        } catch (...) {
            // Nobody waits for this job: its failure has no one to tell.
        }
    });
}

} // namespace jobs_detail

QThreadPool& JobRunner::pool(JobPool which) {
    return pools().pools[size_t(which)];
}

void JobRunner::shutdown() {
    pools().drain();
}

bool JobRunner::leaving() {
    return pools().leaving;
}

} // namespace zorbel
