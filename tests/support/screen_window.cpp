#include "support/screen_window.h"

#include "components/animated_switcher.h"
#include "components/page_stack.h"
#include "layout/app_shell.h"
#include "modules/compress/compress_screen.h"
#include "modules/compress/compress_session.h"
#include "modules/pdf/pdf_screen.h"
#include "modules/pdf/pdf_session.h"
#include "modules/qr/qr_screen.h"
#include "screens/help_screen.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

namespace zorbel::testing {

const NamedScreenTarget screenTargets[16] = {
    {"inicio", {AppModule::dashboard}},
    {"snip", {AppModule::snip}},
    {"pdf imágenes", {AppModule::pdf, int(PdfToolMode::imagesToPdf)}},
    {"pdf unir", {AppModule::pdf, int(PdfToolMode::mergePdf)}},
    {"pdf extraer", {AppModule::pdf, int(PdfToolMode::extractPages)}},
    {"pdf separar", {AppModule::pdf, int(PdfToolMode::splitPdf)}},
    {"pdf unir diez", {AppModule::pdf, int(PdfToolMode::mergePdf), true}},
    {"pdf extraer tras diez", {AppModule::pdf, int(PdfToolMode::extractPages), true}},
    {"pdf separar tras diez", {AppModule::pdf, int(PdfToolMode::splitPdf), true}},
    {"compress", {AppModule::compress}},
    {"compress tras lote", {AppModule::compress, -1, true}},
    {"qr", {AppModule::qr}},
    {"qr configuración", {AppModule::qr, -1, true}},
    {"ayuda", {AppModule::help}},
    {"ajustes", {AppModule::settings}},
    {"términos", {AppModule::help, -1, true}},
};

void showFinishedBatch(CompressSession& session) {
    const auto result = [](bool ok, qint64 original, qint64 compressed, const QString& path) {
        CompressResult r;
        r.name = path.section(QLatin1Char('/'), -1);
        r.kind = QStringLiteral("Foto");
        r.ok = ok;
        r.originalBytes = original;
        r.compressedBytes = compressed;
        r.outputPath = ok ? path : QStringLiteral("No se pudo leer la imagen");
        return r;
    };
    session.files = {QStringLiteral("/f/playa.jpg"), QStringLiteral("/f/icono.png"),
                     QStringLiteral("/f/nota.png"), QStringLiteral("/f/ya_comprimida.jpg")};
    session.results = {result(true, 31'000'000, 3'000'000, QStringLiteral("/o/playa.jpg")),
                       result(true, 900, 4'000, QStringLiteral("/o/icono.jpg")),
                       result(false, 40, 0, {}), result(false, 2'000, 5'000, {})};
    session.results[3].keptOriginal = true;
    session.results[3].outputPath = keptOriginalText;
    session.status = QStringLiteral("Compresión finalizada. 2 archivo(s) procesado(s). 1 "
                                    "original(es) conservado(s).");
    Q_EMIT session.changed();
}

ScreenWindow::ScreenWindow(const ScreenTarget& target, QSize size) {
    window_.resize(size);
    shell_ = new AppShell;
    window_.pageStack()->setHome(shell_);
    window_.show();
    shell_->openModule(target.module);
    QTRY_COMPARE(shell_->content()->childCount(), 1);
    screen_ = shell_->content()->current();
    if (auto* pdf = qobject_cast<PdfScreen*>(screen_); pdf && target.pdfTool >= 0) {
        pdf->session().setMode(PdfToolMode(target.pdfTool));
        if (target.inner) {
            for (int i = 1; i <= 10; ++i)
                pdf->session().mergeFiles << QStringLiteral("/f/documento_%1.pdf").arg(i);
            pdf->session().selectedPdf = QStringLiteral("/f/documento_1.pdf");
            pdf->session().status = QStringLiteral("PDF unido correctamente.");
            Q_EMIT pdf->session().changed();
        }
    }
    if (auto* compress = qobject_cast<CompressScreen*>(screen_); compress && target.inner)
        showFinishedBatch(*compress->session());
    if (auto* qr = qobject_cast<QrScreen*>(screen_); qr && target.inner)
        QTest::mouseClick(qr->settingsButton(), Qt::LeftButton);
    if (qobject_cast<HelpScreen*>(screen_) && target.inner) {
        QTest::mouseClick(qobject_cast<HelpScreen*>(screen_)->licenseButton(), Qt::LeftButton);
        screen_ = window_.pageStack()->top();
        QTRY_VERIFY(!shell_->isVisible());
    }
    // Slides moving in (the home screen's first one) come to rest first.
    for (AnimatedSwitcher* switcher : screen_->findChildren<AnimatedSwitcher*>()) {
        if (QWidget* slide = switcher->current())
            QTRY_COMPARE(slide->pos(), QPoint(0, 0));
    }
    QCoreApplication::processEvents();
}

} // namespace zorbel::testing
