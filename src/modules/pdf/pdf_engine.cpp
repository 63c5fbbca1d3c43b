#include "modules/pdf/pdf_engine.h"

#include "models/app_error.h"
#include "modules/compress/compress_engine.h"
#include "modules/pdf/page_selection.h"
#include "modules/pdf/pdf_document.h"
#include "modules/pdf/pdf_images.h"
#include "modules/pdf/pdf_naming.h"
#include "platform/files.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrentMap>
#include <QtConcurrentRun>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace zorbel {

namespace {

QByteArray readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("No se pudo leer el archivo %1: %2")
                           .arg(fileNameOf(path), file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw AppError(QStringLiteral("No se pudo leer el archivo %1: %2")
                           .arg(fileNameOf(path), file.errorString()));
    return bytes;
}

// An output never replaces one of the inputs of the same operation.
void refuseInputAsTarget(const QStringList& inputs, const QString& target) {
    const QFileInfo targetInfo(target);
    if (!targetInfo.exists())
        return;
    const QString canonicalTarget = targetInfo.canonicalFilePath();
    for (const QString& input : inputs) {
        if (QFileInfo(input).canonicalFilePath() == canonicalTarget)
            throw AppError(QStringLiteral("El archivo de salida %1 es uno de los archivos de "
                                          "entrada; no se reemplazó.")
                               .arg(fileNameOf(target)));
    }
}

} // namespace

PdfFileInfo readPdfInfo(const QString& path) {
    try {
        pdf::PdfSource source = pdf::PdfSource::openFile(path);
        const PdfFileInfo info{source.pageCount(), source.byteSize()};
        pdf::PdfSource::releaseInBackground(std::move(source));
        return info;
    } catch (...) {
        return {};
    }
}

QStringList splitPdfFile(const QString& path, const QString& folder,
                         const std::function<void(const QString&)>& written) {
    pdf::PdfSource source = pdf::PdfSource::openFile(path);
    source.trimSharedResources();
    const QString base = safeBaseName(fileNameOf(path));
    // Pages are built here one after the other while a few finished ones are written (and
    // flushed to disk) side by side: the flushes wait on the disk, not on the processor.
    // Results are taken in page order, and no page is started after a failure.
    constexpr int writesInFlight = 4;
    std::deque<std::pair<QString, QFuture<QString>>> pending;
    QStringList paths;
    QString failure;
    const auto finishOldest = [&] {
        auto [target, future] = std::move(pending.front());
        pending.pop_front();
        const QString error = future.result();
        if (!failure.isEmpty())
            return;
        if (!error.isEmpty()) {
            failure = error;
            return;
        }
        paths << target;
        if (written)
            written(target);
    };
    try {
        for (qint64 page = 0; page < source.pageCount() && failure.isEmpty(); ++page) {
            const QString target = joinPath(folder, splitPageName(base, page + 1));
            refuseInputAsTarget({path}, target);
            QByteArray bytes;
            {
                pdf::PdfBuilder single;
                single.copyPage(source, page);
                bytes = single.save();
            }
            const auto write = [target, bytes] {
                try {
                    writeFileAtomically(target, bytes);
                    return QString();
                } catch (const AppError& error) {
                    return error.message();
                }
            };
            QThreadPool* writers = pdf::fileWriterPool();
            pending.emplace_back(target, writers ? QtConcurrent::run(writers, write)
                                                 : QtFuture::makeReadyFuture(write()));
            while (int(pending.size()) >= writesInFlight)
                finishOldest();
        }
    } catch (const AppError& error) {
        failure = failure.isEmpty() ? error.message() : failure;
    }
    while (!pending.empty())
        finishOldest();
    // Each page document was taken apart here, before the next page was copied: a copy shares
    // small values with its source, so it is never taken apart while the source is in use.
    pdf::PdfSource::releaseInBackground(std::move(source));
    if (!failure.isEmpty())
        throw AppError(failure);
    return paths;
}

qint64 extractPdfPages(const QString& path, const QString& selection, const QString& target) {
    pdf::PdfSource source = pdf::PdfSource::openFile(path);
    const std::vector<qint64> pages = parsePageSelection(selection.trimmed(), source.pageCount());
    if (pages.empty())
        return 0;
    pdf::PdfBuilder builder;
    for (qint64 page : pages)
        builder.copyPage(source, page);
    const QByteArray bytes = builder.save();
    pdf::PdfBuilder::releaseInBackground(std::move(builder));
    pdf::PdfSource::releaseInBackground(std::move(source));
    refuseInputAsTarget({path}, target);
    writeFileAtomically(target, bytes);
    return qint64(pages.size());
}

void mergePdfFiles(const QStringList& paths, const QString& target) {
    // The sources are taken apart once the document is saved, in the background: copies share
    // small values with their sources, so none goes while the target is in use.
    struct Opened {
        std::shared_ptr<pdf::PdfSource> source;
        std::optional<AppError> error;
    };
    const auto open = [](const QString& path) {
        Opened opened;
        try {
            opened.source = std::make_shared<pdf::PdfSource>(pdf::PdfSource::openFile(path));
            opened.source->prepareForCopying();
        } catch (const AppError& error) {
            opened.error = error;
        }
        return opened;
    };
    // All sources are read and prepared on pool threads, in list order, while the main loop
    // copies the pages of those that are ready.
    std::vector<QFuture<Opened>> opening;
    for (const QString& path : paths)
        opening.push_back(QtConcurrent::run(open, path));
    const auto stopOpening = [&](size_t from) {
        for (size_t j = from; j < opening.size(); ++j)
            opening[j].cancel();
        for (size_t j = from; j < opening.size(); ++j)
            opening[j].waitForFinished();
    };
    pdf::PdfBuilder builder;
    std::vector<std::shared_ptr<pdf::PdfSource>> done;
    for (size_t i = 0; i < opening.size(); ++i) {
        Opened current = opening[i].result();
        try {
            if (current.error)
                throw *current.error;
            for (qint64 page = 0; page < current.source->pageCount(); ++page)
                builder.copyPage(*current.source, page);
        } catch (...) {
            stopOpening(i + 1);
            throw;
        }
        done.push_back(current.source);
    }
    const QByteArray bytes = builder.save();
    pdf::PdfBuilder::releaseInBackground(std::move(builder));
    for (const auto& source : done)
        pdf::PdfSource::releaseInBackground(std::move(*source));
    refuseInputAsTarget(paths, target);
    writeFileAtomically(target, bytes);
}

void createPdfFromImageFiles(const QStringList& paths, const QString& target) {
    // Decoding and compressing are independent per image, so they run side by side; pages are
    // then added in list order. The first failure in list order is the one reported.
    struct Prepared {
        std::optional<pdf::PdfImage> image;
        QString error;
    };
    const std::function<Prepared(const QString&)> prepare = [](const QString& path) {
        Prepared prepared;
        try {
            prepared.image = pdf::prepareImage(readWhole(path), fileNameOf(path));
        } catch (const AppError& error) {
            prepared.error = error.message();
        } catch (const std::bad_alloc&) {
            prepared.error = QStringLiteral("No hay memoria suficiente para la imagen %1.")
                                 .arg(fileNameOf(path));
        }
        return prepared;
    };
    const QList<Prepared> prepared = QtConcurrent::blockingMapped(paths, prepare);
    pdf::PdfBuilder builder;
    for (const Prepared& one : prepared) {
        if (!one.image)
            throw AppError(one.error);
        builder.addImagePage(*one.image);
    }
    const QByteArray bytes = builder.save();
    pdf::PdfBuilder::releaseInBackground(std::move(builder));
    refuseInputAsTarget(paths, target);
    writeFileAtomically(target, bytes);
}

} // namespace zorbel
