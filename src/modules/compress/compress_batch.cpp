#include "modules/compress/compress_batch.h"

#include "models/app_error.h"
#include "platform/files.h"
#include "platform/memory.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

namespace zorbel {

CompressBatch::CompressBatch(QStringList files, CompressMode mode, bool smart, QString outputFolder)
    : files_(std::move(files)), mode_(mode), smart_(smart), outputFolder_(std::move(outputFolder)) {
}

CompressBatch::~CompressBatch() = default;

QThreadPool& CompressBatch::pool() {
    // Owned by the application, so leaving the program waits for the images in progress
    // instead of tearing libraries down under them.
    static QThreadPool* shared = [] {
        auto* created = new QThreadPool(QCoreApplication::instance());
        created->setMaxThreadCount(QThread::idealThreadCount());
        return created;
    }();
    return *shared;
}

void CompressBatch::start() {
    outcomes_.assign(size_t(files_.size()), std::nullopt);
    QString folderError;
    try {
        ensureFolder(outputFolder_);
        outputs_ = planOutputPaths(files_, outputFolder_);
    } catch (const AppError& error) {
        folderError = error.text();
    }
    if (!folderError.isEmpty() || files_.isEmpty()) {
        // Reported from the event loop, like every other outcome.
        QMetaObject::invokeMethod(
            this,
            [this, folderError] {
                reported_ = true;
                if (folderError.isEmpty())
                    Q_EMIT completed({});
                else
                    Q_EMIT failed(folderError);
                deleteLater();
            },
            Qt::QueuedConnection);
        return;
    }
    dispatchNext();
}

void CompressBatch::dispatchNext() {
    const int workers = std::max(1, pool().maxThreadCount());
    while (!stopped_ && nextToStart_ < files_.size() && inFlight_ < workers) {
        const int index = nextToStart_++;
        ++inFlight_;
        // The worker posts its outcome back to this object's thread itself: the batch lives
        // until no image is in flight, so the queued call always finds it. A QFuture
        // continuation with a context object was seen to be lost now and then under Qt 6.4.
        pool().start([this, index, input = files_[index], output = outputs_[index], mode = mode_,
                      smart = smart_] {
            Outcome outcome;
            try {
                outcome.result = compressFile(input, output, mode, smart);
            } catch (const AppError& error) {
                outcome.error = error.text();
            } catch (const std::exception&) {
                outcome.error =
                    AppError(
                        QStringLiteral("Error inesperado al procesar %1.").arg(fileNameOf(input)))
                        .text();
            }
            QMetaObject::invokeMethod(
                this,
                [this, index, outcome = std::move(outcome)]() mutable {
                    finishOne(index, std::move(outcome));
                },
                Qt::QueuedConnection);
        });
    }
}

void CompressBatch::finishOne(int index, Outcome outcome) {
    --inFlight_;
    if (!outcome.error.isEmpty())
        stopped_ = true;
    outcomes_[size_t(index)] = std::move(outcome);

    const int total = int(files_.size());
    while (!reported_ && prefix_ < total && outcomes_[size_t(prefix_)]) {
        const Outcome& next = *outcomes_[size_t(prefix_)];
        if (!next.error.isEmpty()) {
            reported_ = true;
            failure_ = next.error;
            break;
        }
        ++prefix_;
        Q_EMIT progressed(prefix_, total);
    }
    if (!reported_ && prefix_ == total)
        finishBatch();

    dispatchNext();
    if (inFlight_ == 0 && reported_) {
        // A failure is announced only once no image is still being written, so a new batch
        // started right after it cannot race this one for the same output names.
        if (!failure_.isEmpty())
            Q_EMIT failed(failure_);
        releaseKeptMemory();
        deleteLater();
    }
}

void CompressBatch::finishBatch() {
    reported_ = true;
    QList<CompressResult> results;
    results.reserve(qsizetype(outcomes_.size()));
    for (const auto& outcome : outcomes_)
        results << *outcome->result;
    Q_EMIT completed(results);
}

} // namespace zorbel
