#include "modules/pdf/pdf_document.h"

#include "models/app_error.h"
#include "models/file_text.h"
#include "platform/files.h"
#include "services/jobs.h"

#include <QFile>

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <set>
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

// Collects the writer's output straight into a QByteArray, with room for `expected` bytes
// reserved up front.
class ByteArrayPipeline final : public Pipeline {
public:
    explicit ByteArrayPipeline(qint64 expected) : Pipeline("memory", nullptr) {
        bytes.reserve(qsizetype(expected));
    }
    void write(unsigned char const* data, size_t length) override {
        bytes.append(reinterpret_cast<const char*>(data), qsizetype(length));
    }
    void finish() override {}
    QByteArray bytes;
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

namespace {

// Opens the document held by `buffer` (owned by the input from here on).
std::unique_ptr<PdfSource::Impl> openBuffer(Buffer* buffer, qint64 size, const QString& name);

} // namespace

PdfSource PdfSource::openFile(const QString& path) {
    const QString name = fileNameOf(path);
    std::unique_ptr<Buffer> buffer;
    qint64 size = 0;
    readWholeFileInto(path, name, [&](qint64 fileSize) {
        try {
            buffer = std::make_unique<Buffer>(size_t(std::max<qint64>(fileSize, 0)));
        } catch (const std::bad_alloc&) {
            throw memoryError();
        }
        size = fileSize;
        return reinterpret_cast<char*>(buffer->getBuffer());
    });
    return PdfSource(openBuffer(buffer.release(), size, name));
}

PdfSource PdfSource::openBytes(const QByteArray& bytes, const QString& name) {
    Buffer* buffer = nullptr;
    try {
        buffer = new Buffer(size_t(bytes.size()));
    } catch (const std::bad_alloc&) {
        throw memoryError();
    }
    if (!bytes.isEmpty())
        std::memcpy(buffer->getBuffer(), bytes.constData(), size_t(bytes.size()));
    return PdfSource(openBuffer(buffer, bytes.size(), name));
}

namespace {

std::unique_ptr<PdfSource::Impl> openBuffer(Buffer* buffer, qint64 size, const QString& name) {
    auto impl = std::make_unique<PdfSource::Impl>();
    impl->name = name;
    impl->bytes = size;
    // The input owns the buffer; copied streams hold the input, so the bytes live on as long
    // as something copied from them still needs its data.
    std::shared_ptr<InputSource> input;
    try {
        input = std::make_shared<BufferInputSource>(name.toStdString(), buffer, true);
    } catch (...) {
        delete buffer;
        throw memoryError();
    }
    try {
        impl->qpdf.setSuppressWarnings(true);
        impl->qpdf.processInputSource(input, "");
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
        throw damagedError(name);
    } catch (const std::bad_alloc&) {
        throw memoryError();
    } catch (const std::exception&) {
        throw damagedError(name);
    }
    return impl;
}

} // namespace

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
    qint64 expectedBytes = 0; // a guess at the saved size, to reserve the output once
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
        d->expectedBytes += from.bytes / std::max<qint64>(1, from.pages.size());
    } catch (const AppError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw memoryError();
    } catch (const std::exception&) {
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

QByteArray PdfBuilder::save() {
    try {
        QPDFWriter writer(d->qpdf);
        ByteArrayPipeline output(d->expectedBytes + d->expectedBytes / 8 + 4096);
        writer.setOutputPipeline(&output);
        // Stream data goes out exactly as it came in: nothing decoded, nothing recompressed.
        writer.setCompressStreams(false);
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setMinimumPDFVersion(d->version);
        writer.write();
        return std::move(output.bytes);
    } catch (const std::bad_alloc&) {
        throw memoryError();
    } catch (const std::exception&) {
        throw AppError(
            QStringLiteral("No se pudo generar el PDF: uno de los documentos está dañado."));
    }
}

} // namespace zorbel::pdf
