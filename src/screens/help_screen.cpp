#include "screens/help_screen.h"

#include "components/buttons.h"
#include "components/card.h"
#include "components/icon_card.h"
#include "components/labels.h"
#include "components/page_stack.h"
#include "components/titled_page.h"
#include "screens/license_agreement_screen.h"
#include "theme/theme.h"

#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zorbel {

const QList<HelpCard>& helpCards() {
    static const QList<HelpCard> cards{
        {QStringLiteral("crop_free_rounded"),
         QStringLiteral("Zorbel Snip"),
         {QStringLiteral("Usa Nueva captura para seleccionar un área de la pantalla."),
          QStringLiteral("Edita la imagen si necesitas señalar, ocultar o preparar información "
                         "antes de compartirla."),
          QStringLiteral("Guarda la captura en la carpeta configurada o cópiala para pegarla en "
                         "otro programa.")}},
        {QStringLiteral("picture_as_pdf_rounded"),
         QStringLiteral("Zorbel PDF"),
         {QStringLiteral("Selecciona o arrastra archivos PDF al área de trabajo."),
          QStringLiteral("Ordena los documentos según el orden final que deseas."),
          QStringLiteral("Usa Unir, Extraer o Separar para crear el documento final.")}},
        {QStringLiteral("compress_rounded"),
         QStringLiteral("Zorbel Compress"),
         {QStringLiteral("Agrega imágenes o arrástralas al área de compresión."),
          QStringLiteral("Elige Alta calidad, Equilibrado o Máxima compresión según lo que "
                         "necesites."),
          QStringLiteral("Activa Inteligente para que la aplicación cuide mejor fotos, capturas, "
                         "documentos y logos."),
          QStringLiteral("Revisa el ahorro total antes de abrir la carpeta de salida.")}},
        {QStringLiteral("qr_code_2_rounded"),
         QStringLiteral("Zorbel QR"),
         {QStringLiteral("Elige el tipo de QR que deseas crear."),
          QStringLiteral("Completa la información solicitada."),
          QStringLiteral("Abre Configuración si deseas cambiar color, fondo o agregar un logo."),
          QStringLiteral("Exporta el QR como imagen PNG.")}},
        {QStringLiteral("settings_rounded"),
         QStringLiteral("Ajustes"),
         {QStringLiteral("Define las carpetas donde se guardarán capturas, PDFs, imágenes "
                         "comprimidas y códigos QR."),
          QStringLiteral("Usa estas carpetas para mantener los archivos organizados "
                         "automáticamente.")}},
    };
    return cards;
}

namespace {

QWidget* makeHelpCard(const HelpCard& data, QWidget* parent) {
    auto* card = new Card(parent);
    card->setObjectName(QStringLiteral("helpCard"));
    QVBoxLayout* column = layOutIconCard(card, data.icon, 8).column;
    column->addWidget(makeLabel(data.title, theme::white, 17, QFont::Bold, card));
    for (const QString& line : data.lines) {
        // Bullet and text side by side, so wrapped lines stay right of the bullet.
        auto* bulletRow = new QHBoxLayout;
        bulletRow->setSpacing(0);
        auto* bullet = makeLabel(QStringLiteral("• "), theme::iconAccent, 14, QFont::Normal, card);
        auto* text = makeLabel(line, theme::mutedText, 14, QFont::Normal, card);
        text->setObjectName(QStringLiteral("helpLine"));
        text->setWordWrap(true);
        bulletRow->addWidget(bullet, 0, Qt::AlignTop);
        bulletRow->addWidget(text, 1);
        column->addLayout(bulletRow);
    }
    return card;
}

} // namespace

HelpScreen::HelpScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("helpScreen"));
    QVBoxLayout* layout = makeTitledPage(
        this, QStringLiteral("Ayuda"),
        QStringLiteral("Guía rápida para aprovechar cada herramienta de Zorbel Tools."));
    layout->addSpacing(6);

    licenseButton_ = makeFilledButton(QStringLiteral("Ver contrato de licencia"),
                                      QStringLiteral("description_rounded"), this);
    connect(licenseButton_, &QPushButton::clicked, this, &HelpScreen::openLicenseAgreement);
    layout->addWidget(licenseButton_, 0, Qt::AlignLeft);
    layout->addSpacing(8);

    QVBoxLayout* cards = addCardList(layout, this);
    for (const HelpCard& card : helpCards())
        cards->addWidget(makeHelpCard(card, cards->parentWidget()));
    cards->addStretch(1);
    scrollArea_ =
        qobject_cast<QAbstractScrollArea*>(cards->parentWidget()->parentWidget()->parentWidget());
    addKeyboardScrolling(scrollArea_, this, QStringLiteral("Guía rápida"));
}

void HelpScreen::openLicenseAgreement() {
    if (PageStack* stack = PageStack::of(this))
        stack->push(new LicenseAgreementScreen);
}

} // namespace zorbel
