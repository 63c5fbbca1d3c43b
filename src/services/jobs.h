#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class QThreadPool;

namespace zorbel {

// The pools work runs on, each with a fixed number of threads.
enum class JobPool {
    cpu,      // decoding, encoding, PDF and pixel work: one thread per core
    files,    // file writes, which mostly wait for the disk: eight side by side
    ordered,  // one thread: writes that must happen one at a time, in the order they were asked
    disposal, // one thread: freeing large structures off the critical path
    fanout,   // pieces a job splits its work into and waits on: one thread per core, so a job
              // on `cpu` never waits on a piece queued behind itself
};

namespace jobs_detail {

// Carries a finished job's delivery to its context: the connection is made on the context's
// thread when the job starts, and Qt drops it (and any call already queued) when the context
// is destroyed, so a delivery never reaches a dead object. Emitted once, from the worker.
class Relay : public QObject {
    Q_OBJECT
public:
    explicit Relay(QObject* context, std::function<void()> deliver);

Q_SIGNALS:
    void finished();
};

void start(JobPool pool, std::function<void()> work);

} // namespace jobs_detail

// Runs work off the user-interface thread on the program's pools and brings results back.
//
// Lifetime: the pools belong to one object that lives as long as the program; `shutdown` at the
// end of `main` (and of the harness) waits for every job still running, so no job outlives the
// libraries it uses. Work always runs to its end: a job is never owned by a screen, and closing
// the screen only drops the delivery.
// Order: jobs on `ordered` run one after another in submission order; the other pools give no
// order between jobs. Deliveries to one context arrive in the order their jobs finished.
// Failures: an exception thrown by the work reaches `failed` as an exception_ptr (see
// describeFailure); work started without a context has its exceptions dropped.
class JobRunner {
public:
    // The pool itself, for its thread count.
    static QThreadPool& pool(JobPool which);

    // Runs `work` on `which`, with nothing delivered back.
    static void start(JobPool which, std::function<void()> work) {
        jobs_detail::start(which, std::move(work));
    }

    // Runs `work()` on `which`; then, on `context`'s thread and only while `context` lives,
    // calls `done(result)` (`done()` for void work) or `failed(std::exception_ptr)`. Call it on
    // `context`'s thread. What `work` captures must not be `context` or anything it owns.
    template <typename Work, typename Done, typename Failed>
    static void run(JobPool which, QObject* context, Work work, Done done, Failed failed) {
        using Result = std::invoke_result_t<Work&>;
        struct Outcome {
            std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value{};
            std::exception_ptr failure;
        };
        auto outcome = std::make_shared<Outcome>();
        auto relay = std::make_shared<jobs_detail::Relay>(
            context, [outcome, done = std::move(done), failed = std::move(failed)]() mutable {
                if (outcome->failure) {
                    failed(outcome->failure);
                } else if constexpr (std::is_void_v<Result>) {
                    done();
                } else {
                    done(std::move(*outcome->value));
                }
            });
        jobs_detail::start(which, [outcome, relay, work = std::move(work)]() mutable {
            try {
                if constexpr (std::is_void_v<Result>) {
                    work();
                    outcome->value = true;
                } else {
                    outcome->value.emplace(work());
                }
            } catch (...) {
                outcome->failure = std::current_exception();
            }
            Q_EMIT relay->finished();
        });
    }

    // Starts `work()` on `which` and returns its future: `result()` or `waitForFinished()` waits
    // and rethrows what `work` threw, as thrown. For pieces of a job, start them on `fanout`:
    // waiting on a future of the pool you are running on can wait forever once the pool is full.
    template <typename Work>
    static QFuture<std::invoke_result_t<Work&>> async(JobPool which, Work work) {
        using Result = std::invoke_result_t<Work&>;
        auto promise = std::make_shared<QPromise<Result>>();
        QFuture<Result> future = promise->future();
        promise->start();
        jobs_detail::start(which, [promise, work = std::move(work)]() mutable {
            try {
                if constexpr (std::is_void_v<Result>)
                    work();
                else
                    promise->addResult(work());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

    // Runs `body(0)` … `body(count - 1)` on `which`, side by side up to the pool's size, and
    // returns when all have ended. The first exception thrown is rethrown here; once one has been
    // thrown, indices not yet started are skipped. The same rule as `async`: never call it with
    // the pool the caller runs on.
    static void forEach(JobPool which, qsizetype count, const std::function<void(qsizetype)>& body);

    // Waits for every job still queued or running, on every pool, fan-out included. Called once
    // when the program ends; from then on `leaving()` is true, and chores that only free memory may
    // skip their work.
    static void shutdown();
    static bool leaving();
};

} // namespace zorbel
