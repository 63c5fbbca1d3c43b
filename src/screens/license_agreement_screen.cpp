#include "screens/license_agreement_screen.h"

#include "components/buttons.h"
#include "components/card.h"
#include "components/labels.h"
#include "components/page_stack.h"
#include "components/painting.h"
#include "theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace zorbel {

const QList<AgreementText::Section>& AgreementText::sections() {
    static const QList<Section> all{
        {QStringLiteral("1. Aceptación"),
         QStringLiteral("Al instalar o utilizar Zorbel Tools aceptas los términos de este "
                        "contrato. Si no estás de acuerdo con ellos, no instales ni utilices el "
                        "programa.")},
        {QStringLiteral("2. Uso permitido"),
         QStringLiteral("Zorbel Tools puede utilizarse para trabajos personales, administrativos, "
                        "educativos, comerciales y de soporte técnico.")},
        {QStringLiteral("3. Propiedad del software"),
         QStringLiteral("Zorbel Tools es propiedad de Zorbel Systems. Este contrato concede "
                        "únicamente el uso del software y nunca la propiedad de su código, "
                        "marca, diseño, recursos gráficos o componentes.")},
        {QStringLiteral("4. Restricciones"),
         QStringLiteral("Queda prohibido vender, redistribuir, modificar, aplicar ingeniería "
                        "inversa, alquilar, publicar como propia o crear versiones derivadas de "
                        "Zorbel Tools sin autorización escrita de Zorbel Systems.")},
        {QStringLiteral("5. Privacidad"),
         QStringLiteral("Los archivos con los que trabajas se procesan localmente en tu equipo: "
                        "Zorbel Tools no los envía a ningún servidor. Las únicas consultas que "
                        "llegan a los servidores de Zorbel Systems son dos peticiones de solo "
                        "lectura, para mostrar avisos en la pantalla de inicio y para comprobar "
                        "si hay una versión nueva.")},
        {QStringLiteral("6. Actualizaciones"),
         QStringLiteral("El programa puede comunicarse con los servidores de Zorbel Systems para "
                        "comprobar si hay actualizaciones disponibles. Las actualizaciones pueden "
                        "corregir errores, mejorar la seguridad o añadir funciones.")},
        {QStringLiteral("7. Disponibilidad"),
         QStringLiteral("Zorbel Tools se ofrece en su estado actual. Zorbel Systems procura "
                        "mantener su estabilidad y buen funcionamiento, pero no garantiza que "
                        "esté libre de errores en todos los equipos o configuraciones.")},
        {QStringLiteral("8. Responsabilidad"),
         QStringLiteral("El usuario es responsable de revisar cada archivo que el programa "
                        "genere, modifique o exporte. Zorbel Systems no se hace responsable de "
                        "pérdidas indirectas, daños, interrupciones o usos indebidos.")},
        {QStringLiteral("9. Cambios del contrato"),
         QStringLiteral("Zorbel Systems puede actualizar este contrato en versiones posteriores. "
                        "Seguir utilizando Zorbel Tools después de una actualización implica "
                        "aceptar los términos vigentes en ese momento.")},
        {QStringLiteral("10. Contacto"),
         QStringLiteral("Para soporte o consultas sobre Zorbel Tools, utiliza los canales "
                        "oficiales publicados por Zorbel Systems.")},
    };
    return all;
}

QString AgreementText::section(const QString& heading) {
    return QStringLiteral("<b style=\"color:#FFFFFF;\">%1</b><br>").arg(heading.toHtmlEscaped());
}

QString AgreementText::body(const QString& text) {
    return text.toHtmlEscaped() + QStringLiteral("<br><br>");
}

QString AgreementText::build() {
    QString html = QStringLiteral("<div style=\"color:%1; font-size:15px; line-height:150%;\">")
                       .arg(theme::color(theme::mutedText).name());
    for (const Section& s : sections())
        html += section(s.heading) + body(s.body);
    return html + QStringLiteral("</div>");
}

LicenseAgreementScreen::LicenseAgreementScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("licenseAgreement"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(18);

    auto* header = new QHBoxLayout;
    header->setSpacing(18);
    back_ =
        makeOutlinedButton(QStringLiteral("Volver"), QStringLiteral("arrow_back_rounded"), this);
    connect(back_, &QPushButton::clicked, this, &LicenseAgreementScreen::goBack);
    addButtonShortcut(back_, QKeySequence(Qt::Key_Escape), this);
    header->addWidget(back_, 0, Qt::AlignVCenter);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(
        makeLabel(QStringLiteral("Contrato de licencia"), theme::white, 26, QFont::Bold, this));
    titles->addWidget(makeLabel(QStringLiteral("Términos de uso de Zorbel Tools."),
                                theme::mutedText, 14, QFont::Normal, this));
    header->addLayout(titles, 1);

    auto* pill = new QLabel(QStringLiteral("Versión " ZORBEL_VERSION), this);
    pill->setObjectName(QStringLiteral("versionPill"));
    pill->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %3; "
                                       "border-radius: 14px; padding: 6px 14px; font-weight: 600;")
                            .arg(theme::css(theme::iconAccent), theme::css(theme::statusChipFill),
                                 theme::css(theme::outlinedButtonBorder)));
    header->addWidget(pill, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    auto* card = new Card(this);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(24, 20, 12, 20);
    text_ = new QTextBrowser(card);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setOpenLinks(false);
    text_->setAccessibleName(QStringLiteral("Contrato de licencia"));
    text_->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    text_->setHtml(AgreementText::build());
    cardLayout->addWidget(text_);
    layout->addWidget(card, 1);
}

void LicenseAgreementScreen::goBack() {
    if (PageStack* stack = PageStack::of(this); stack && stack->top() == this)
        stack->pop();
}

void LicenseAgreementScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), theme::color(theme::pageBackground));
}

} // namespace zorbel
