#pragma once

#include "modules/compress/compress_engine.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zorbel {

// One compression run over a list of inputs, on the job runner's CPU pool (as many threads as
// the machine has cores), one image per worker at a time. Output names are decided on
// the calling thread before anything is dispatched. Progress and results are reported on the
// thread that created the batch, in input order: `progressed` fires once for each input as the
// run of finished inputs from the start grows, then `completed` or `failed` fires once.
//
// The batch owns itself: it runs to its end even when whoever started it is gone (connect with
// a receiver, so its signals are simply dropped then) and deletes itself once its last worker
// has returned. An input that cannot be used is a result row with its reason (compressFile) and
// the run goes on. A failure that concerns every input (an output that cannot be written: disk
// full, folder gone) stops the batch: no further input is started, inputs already in progress
// still finish and their files stay, and `failed` fires once they have, with one row per input
// saying what became of it (written, not written and why, not processed). A failure is worded
// by describeFailure; anything but an AppError reads "Error inesperado al procesar <name>.".
class CompressBatch : public QObject {
    Q_OBJECT
public:
    // With `keepOriginalIfLarger`, an output that would be larger than its input is not written
    // (see compressFile).
    CompressBatch(QStringList files, CompressMode mode, bool smart, QString outputFolder,
                  bool keepOriginalIfLarger = false);
    ~CompressBatch() override;

    // Starts the run; call once, after connecting to the signals.
    void start();

Q_SIGNALS:
    void progressed(int processed, int total);
    void completed(const QList<CompressResult>& results);
    // `errorText` is the text form ("Exception: " + message) of the error that ended the batch;
    // `results` has one row per input, in input order.
    void failed(const QString& errorText, const QList<CompressResult>& results);

private:
    struct Outcome {
        CompressResult result;
        QString error; // set when this input stopped the batch
    };

    void dispatchNext();
    void finishOne(int index, Outcome outcome);
    QList<CompressResult> rows() const;

    QStringList files_;
    QStringList outputs_;
    CompressMode mode_;
    bool smart_;
    QString outputFolder_;
    bool keepOriginalIfLarger_;
    std::vector<std::optional<Outcome>> outcomes_;
    int nextToStart_ = 0;
    int inFlight_ = 0;
    int prefix_ = 0;
    bool stopped_ = false;
    bool reported_ = false;
    QString failure_; // the error that ended the batch, announced when nothing is in flight
};

} // namespace zorbel
