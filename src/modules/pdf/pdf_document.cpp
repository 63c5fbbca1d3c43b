#include "modules/pdf/pdf_document.h"

#include "models/app_error.h"
#include "models/file_text.h"
#include "platform/files.h"
#include "services/jobs.h"

#include <QFile>

#include <qpdf/Buffer.hh>
#include <qpdf/InputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <set>
#include <stdexcept>
#include <vector>

namespace zorbel::pdf {

namespace {

AppError passwordError(const QString& name) {
    return AppError(QStringLiteral("El documento %1 está protegido con contraseña. Quita la "
                                   "contraseña y vuelve a intentarlo.")
                        .arg(shownFileName(name)));
}

AppError damagedError(const QString& name) {
    return AppError(QStringLiteral("No se pudo abrir %1: no es un PDF válido o está dañado.")
                        .arg(shownFileName(name)));
}

AppError memoryError() {
    return AppError(QStringLiteral("No hay memoria suficiente para procesar el documento."));
}

// Passes the writer's output on to a file in pieces of a megabyte: the writer hands over many
// small pieces, each of which would otherwise be a call into the system. The library catches
// what its output throws while it copies stream data and goes on without that data, so the
// first failure is kept here instead, the rest of the output is dropped, and the failure is
// thrown again once the writer is done.
class FilePipeline final : public Pipeline {
public:
    explicit FilePipeline(AtomicFileWriter& file) : Pipeline("file", nullptr), file_(file) {
        pending_.reserve(capacity);
    }
    void write(unsigned char const* data, size_t length) override {
        if (failure_)
            return;
        try {
            const auto* bytes = reinterpret_cast<const char*>(data);
            if (pending_.size() + qsizetype(length) > capacity)
                flush();
            if (qsizetype(length) >= capacity)
                file_.write(bytes, qint64(length));
            else
                pending_.append(bytes, qsizetype(length));
        } catch (...) {
            failure_ = std::current_exception();
        }
    }
    void finish() override {
        if (failure_)
            return;
        try {
            flush();
        } catch (...) {
            failure_ = std::current_exception();
        }
    }
    void rethrowFailure() const {
        if (failure_)
            std::rethrow_exception(failure_);
    }

private:
    static constexpr qsizetype capacity = 1 << 20;

    void flush() {
        if (!pending_.isEmpty())
            file_.write(pending_);
        pending_.clear();
    }

    AtomicFileWriter& file_;
    QByteArray pending_;
    std::exception_ptr failure_;
};

// What the library reads a document through: a SourceFile, read in pieces into a small buffer
// of its own. One per document, used by one thread at a time; the file may be shared.
class SourceFileInput final : public InputSource {
public:
    explicit SourceFileInput(std::shared_ptr<SourceFile> file)
        : file_(std::move(file)), name_(file_->shownName().toStdString()) {}

    std::string const& getName() const override { return name_; }
    qpdf_offset_t tell() override { return position_; }
    void rewind() override { position_ = 0; }

    void seek(qpdf_offset_t offset, int whence) override {
        const qpdf_offset_t base = whence == SEEK_END   ? file_->size()
                                   : whence == SEEK_CUR ? position_
                                                        : 0;
        if ((offset < 0 && base + offset < 0) ||
            (offset > 0 && base > std::numeric_limits<qpdf_offset_t>::max() - offset))
            throw std::runtime_error(name_ + ": seek outside the file");
        position_ = base + offset;
    }

    size_t read(char* buffer, size_t length) override {
        last_offset = position_;
        size_t done = 0;
        while (done < length) {
            const qint64 wanted = qint64(length - done);
            if (wanted >= bufferSize && !holds(position_)) {
                // Large reads (stream data) go straight where they are wanted.
                const qint64 got = file_->readAt(position_, buffer + done, wanted);
                if (got == 0)
                    break;
                done += size_t(got);
                position_ += got;
                continue;
            }
            if (!load(position_))
                break;
            const qint64 got = std::min(wanted, start_ + length_ - position_);
            std::memcpy(buffer + done, buffer_.get() + (position_ - start_), size_t(got));
            done += size_t(got);
            position_ += got;
        }
        return done;
    }

    void unreadCh(char) override {
        if (position_ > 0)
            --position_;
    }

    // The offset of the next end of line from here; reading goes on after it and the ends of
    // line that follow it. At the end of the file, the file's size.
    qpdf_offset_t findAndSkipNextEOL() override {
        const auto endOfLine = [](char c) { return c == '\r' || c == '\n'; };
        for (;;) {
            if (!load(position_)) {
                position_ = std::max<qpdf_offset_t>(position_, file_->size());
                return position_;
            }
            const char* at = buffer_.get() + (position_ - start_);
            const char* end = buffer_.get() + length_;
            while (at < end && !endOfLine(*at))
                ++at;
            position_ = start_ + (at - buffer_.get());
            if (at < end)
                break;
        }
        const qpdf_offset_t found = position_++;
        while (load(position_) && endOfLine(buffer_[size_t(position_ - start_)]))
            ++position_;
        return found;
    }

private:
    static constexpr qint64 bufferSize = 16 * 1024;

    bool holds(qint64 at) const { return at >= start_ && at < start_ + length_; }

    // Makes the buffer hold the byte at `at`; false at the end of the file.
    bool load(qint64 at) {
        if (holds(at))
            return true;
        if (at < 0 || at >= file_->size())
            return false;
        if (!buffer_)
            buffer_ = std::make_unique<char[]>(size_t(bufferSize));
        length_ = 0;
        start_ = at;
        length_ = file_->readAt(at, buffer_.get(), bufferSize);
        return length_ > 0;
    }

    std::shared_ptr<SourceFile> file_;
    std::string name_;
    std::unique_ptr<char[]> buffer_;
    qint64 start_ = 0;  // the file offset of buffer_[0]
    qint64 length_ = 0; // bytes held
    qpdf_offset_t position_ = 0;
};

// Form fields carried into a document whose form already uses their font names get renamed
// resources; the rename of the appearance streams' text is a filter that the writer would run
// only when it decodes streams, which it does not here. The streams of the page's annotation
// appearances are therefore rewritten now, with the renamed names in their text.
void settleAppearance(QPDFObjectHandle appearance) {
    if (!appearance.isStream())
        return;
    try {
        const std::shared_ptr<Buffer> data = appearance.getStreamData(qpdf_dl_generalized);
        appearance.replaceStreamData(data, QPDFObjectHandle::newNull(),
                                     QPDFObjectHandle::newNull());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // A stream that cannot be decoded stays as it was.
    }
}

void settleAppearances(QPDFObjectHandle page) {
    QPDFObjectHandle annotations = page.getKey("/Annots");
    if (!annotations.isArray())
        return;
    for (QPDFObjectHandle annotation : annotations.aitems()) {
        if (!annotation.isDictionary())
            continue;
        QPDFObjectHandle appearances = annotation.getKey("/AP");
        if (!appearances.isDictionary())
            continue;
        for (const char* key : {"/N", "/R", "/D"}) {
            QPDFObjectHandle entry = appearances.getKey(key);
            if (entry.isStream()) {
                settleAppearance(entry);
            } else if (entry.isDictionary()) {
                for (auto& [state, stream] : entry.ditems())
                    settleAppearance(stream);
            }
        }
    }
}

} // namespace

namespace {

// Takes a document apart on the disposal lane (one thread, so two documents are never taken
// apart at once). Once the program is ending, a document still waiting is left to the end of
// the process instead, which frees everything at once.
template <typename T> void disposeLater(std::unique_ptr<T> impl) {
    if (!impl)
        return;
    JobRunner::start(JobPool::disposal, [raw = impl.release()] {
        if (!JobRunner::leaving())
            delete raw;
    });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// PdfSource

struct PdfSource::Impl {
    QString name;
    qint64 bytes = 0;
    std::shared_ptr<SourceFile> file;
    QPDF qpdf;
    std::vector<QPDFObjectHandle> pages;
    bool hasForm = false;
    bool inheritedPushed = false;
    PDFVersion version;
    std::unique_ptr<QPDFAcroFormDocumentHelper> form; // built on the first copied page

    // Page attributes inherited from the page tree are written into each page, so a copied
    // page keeps its boxes, rotation and resources.
    void pushInherited() {
        if (!inheritedPushed) {
            qpdf.pushInheritedAttributesToPage();
            inheritedPushed = true;
        }
    }
};

PdfSource::PdfSource(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
PdfSource::PdfSource(PdfSource&&) noexcept = default;
PdfSource& PdfSource::operator=(PdfSource&&) noexcept = default;
PdfSource::~PdfSource() = default;

void PdfSource::releaseInBackground(PdfSource&& source) {
    disposeLater(std::move(source.d));
}

PdfSource PdfSource::openFile(const QString& path) {
    return open(std::make_shared<SourceFile>(path, fileNameOf(path)));
}

PdfSource PdfSource::open(std::shared_ptr<SourceFile> file) {
    auto impl = std::make_unique<PdfSource::Impl>();
    const QString name = file->shownName();
    impl->name = name;
    impl->bytes = file->size();
    impl->file = file;
    // A file changed while it was opened reads as damaged; that is not what is wrong with it.
    const auto damaged = [&] {
        file->checkUnchanged();
        return damagedError(name);
    };
    try {
        impl->qpdf.setSuppressWarnings(true);
        impl->qpdf.processInputSource(std::make_shared<SourceFileInput>(file), "");
        impl->pages = impl->qpdf.getAllPages();
        impl->version = impl->qpdf.getVersionAsPDFVersion();
        QPDFObjectHandle form = impl->qpdf.getRoot().getKey("/AcroForm");
        if (form.isDictionary()) {
            QPDFObjectHandle fields = form.getKey("/Fields");
            impl->hasForm = fields.isArray() && fields.getArrayNItems() > 0;
        }
    } catch (const QPDFExc& error) {
        if (error.getErrorCode() == qpdf_e_password)
            throw passwordError(name);
        throw damaged();
    } catch (const std::bad_alloc&) {
        throw memoryError();
    } catch (const std::exception&) {
        throw damaged();
    }
    return PdfSource(std::move(impl));
}

const std::shared_ptr<SourceFile>& PdfSource::file() const {
    return d->file;
}

qint64 PdfSource::pageCount() const {
    return qint64(d->pages.size());
}

qint64 PdfSource::byteSize() const {
    return d->bytes;
}

const QString& PdfSource::name() const {
    return d->name;
}

void PdfSource::prepareForCopying() {
    try {
        d->pushInherited();
        std::set<QPDFObjGen> seen;
        std::vector<QPDFObjectHandle> pending;
        for (const QPDFObjectHandle& page : d->pages) {
            seen.insert(page.getObjGen());
            pending.push_back(page);
        }
        // Depth first through dictionaries, arrays and stream dictionaries; the page tree
        // (/Parent) and other pages are not followed, as a page copy does not follow them.
        while (!pending.empty()) {
            QPDFObjectHandle object = pending.back();
            pending.pop_back();
            const auto follow = [&](QPDFObjectHandle child) {
                if (child.isIndirect() && !seen.insert(child.getObjGen()).second)
                    return;
                if (child.isDictionary() || child.isArray() || child.isStream())
                    pending.push_back(child);
            };
            if (object.isStream())
                object = object.getDict();
            if (object.isArray()) {
                for (QPDFObjectHandle item : object.aitems())
                    follow(item);
            } else if (object.isDictionary()) {
                for (auto& [key, value] : object.ditems()) {
                    if (key != "/Parent")
                        follow(value);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        throw memoryError();
    } catch (const std::exception&) {
        // Damage shows up again, and is reported, when the page is copied.
    }
}

void PdfSource::trimSharedResources() {
    try {
        d->pushInherited();
        // Resource dictionaries (or their font, image, ... dictionaries) that several pages
        // point at would travel whole with every single page.
        std::set<QPDFObjGen> seen;
        bool shared = false;
        const auto note = [&](QPDFObjectHandle object) {
            if (object.isIndirect() && !seen.insert(object.getObjGen()).second)
                shared = true;
        };
        for (QPDFObjectHandle& page : d->pages) {
            QPDFObjectHandle resources = page.getKey("/Resources");
            note(resources);
            if (resources.isDictionary()) {
                for (const char* key : {"/Font", "/XObject", "/ExtGState", "/ColorSpace",
                                        "/Pattern", "/Shading", "/Properties"})
                    note(resources.getKey(key));
            }
            if (shared)
                break;
        }
        if (shared)
            QPDFPageDocumentHelper(d->qpdf).removeUnreferencedResources();
    } catch (const std::bad_alloc&) {
        throw memoryError();
    } catch (const std::exception&) {
        // Pages whose content cannot be read keep all their resources.
    }
}

// ---------------------------------------------------------------------------------------------
// PdfBuilder

struct PdfBuilder::Impl {
    QPDF qpdf;
    std::unique_ptr<QPDFAcroFormDocumentHelper> form;
    PDFVersion version{1, 3};
    std::vector<std::shared_ptr<SourceFile>> sources; // each once, in the order first used

    // Throws what changed, if a source did; else `error`.
    [[noreturn]] void failWith(const AppError& error) const {
        for (const auto& file : sources)
            file->checkUnchanged();
        throw error;
    }

    // Writes the document into `output`. A failure of the output itself (a full disk) is the
    // one reported, whatever the library made of it.
    void write(FilePipeline& output) {
        try {
            QPDFWriter writer(qpdf);
            writer.setOutputPipeline(&output);
            // Stream data goes out exactly as it came in: nothing decoded, nothing recompressed.
            writer.setCompressStreams(false);
            writer.setDecodeLevel(qpdf_dl_none);
            writer.setMinimumPDFVersion(version);
            writer.write();
            output.finish();
        } catch (const std::bad_alloc&) {
            output.rethrowFailure();
            throw memoryError();
        } catch (const std::exception&) {
            output.rethrowFailure();
            failWith(AppError(
                QStringLiteral("No se pudo generar el PDF: uno de los documentos está dañado.")));
        }
        try {
            output.rethrowFailure();
        } catch (const std::bad_alloc&) {
            throw memoryError();
        }
    }
};

PdfBuilder::PdfBuilder() : d(std::make_unique<Impl>()) {
    d->qpdf.setSuppressWarnings(true);
    d->qpdf.emptyPDF();
}

PdfBuilder::PdfBuilder(PdfBuilder&&) noexcept = default;
PdfBuilder& PdfBuilder::operator=(PdfBuilder&&) noexcept = default;
PdfBuilder::~PdfBuilder() = default;

void PdfBuilder::releaseInBackground(PdfBuilder&& builder) {
    disposeLater(std::move(builder.d));
}

qint64 PdfBuilder::pageCount() const {
    return qint64(d->qpdf.getAllPages().size());
}

void PdfBuilder::copyPage(PdfSource& source, qint64 index) {
    if (index < 0 || index >= source.pageCount())
        throw AppError(
            QStringLiteral("La página %1 no existe en %2.").arg(index + 1).arg(source.name()));
    try {
        PdfSource::Impl& from = *source.d;
        if (std::find(d->sources.begin(), d->sources.end(), from.file) == d->sources.end())
            d->sources.push_back(from.file);
        from.pushInherited();
        const QPDFObjectHandle page = from.pages[size_t(index)];
        // The page object itself goes into this page tree, as a foreign copy: its boxes and
        // rotation stay exactly as the source displays them.
        d->qpdf.addPage(page, false);
        if (from.hasForm) {
            // A plain copy shares annotations and loses the fields behind the widgets; this
            // gives the page its own annotations and adds their fields to this form.
            if (!from.form)
                from.form = std::make_unique<QPDFAcroFormDocumentHelper>(from.qpdf);
            if (!d->form)
                d->form = std::make_unique<QPDFAcroFormDocumentHelper>(d->qpdf);
            QPDFObjectHandle copied = d->qpdf.getAllPages().back();
            d->form->fixCopiedAnnotations(copied, page, *from.form);
            settleAppearances(copied);
        }
        if (d->version < from.version)
            d->version = from.version;
    } catch (const AppError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw memoryError();
    } catch (const std::exception&) {
        source.d->file->checkUnchanged();
        throw AppError(QStringLiteral("No se pudo copiar la página %1 de %2: el documento está "
                                      "dañado.")
                           .arg(index + 1)
                           .arg(source.name()));
    }
}

Placement fitOnA4(double shownWidth, double shownHeight) {
    const double boxWidth = a4Width - 2 * a4Margin;
    const double boxHeight = a4Height - 2 * a4Margin;
    Placement placement;
    if (shownWidth <= 0 || shownHeight <= 0)
        return placement;
    const double scale = std::min(boxWidth / shownWidth, boxHeight / shownHeight);
    placement.width = shownWidth * scale;
    placement.height = shownHeight * scale;
    placement.x = a4Margin + (boxWidth - placement.width) / 2;
    placement.y = a4Margin + (boxHeight - placement.height) / 2;
    return placement;
}

void PdfBuilder::write(AtomicFileWriter& file) {
    FilePipeline output(file);
    d->write(output);
}

void PdfBuilder::checkSourcesUnchanged() const {
    for (const auto& file : d->sources)
        file->checkUnchanged();
}

} // namespace zorbel::pdf
