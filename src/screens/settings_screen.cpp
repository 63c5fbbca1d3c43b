#include "screens/settings_screen.h"

#include "components/buttons.h"
#include "components/titled_page.h"

#include <QAbstractScrollArea>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorbel {

namespace {

struct FolderCardInfo {
    const char* icon;
    const char* title;
    const char* description;
};

// In SettingsFolder order.
const FolderCardInfo folderCardInfos[] = {
    {"crop_free", "Capturas", "Carpeta donde Zorbel Snip guarda capturas y ediciones."},
    {"picture_as_pdf", "PDF",
     "Carpeta predeterminada para documentos creados, unidos o extraídos."},
    {"compress", "Compress", "Carpeta de salida para imágenes comprimidas."},
    {"qr_code_2", "QR", "Carpeta donde se exportan los códigos QR."},
};

} // namespace

SettingsScreen::SettingsScreen(QWidget* parent) : SettingsScreen(*new SettingsSession, parent) {
    session_->setParent(this);
}

SettingsScreen::SettingsScreen(SettingsSession& shared, QWidget* parent)
    : QWidget(parent), session_(&shared) {
    setObjectName(QStringLiteral("settingsScreen"));
    session_->setDialogParent(this);
    session_->loadFolders();
    session_->loadCaptureHotkey();
    SettingsSession* session = session_;

    QVBoxLayout* layout =
        makeTitledPage(this, QStringLiteral("Ajustes"),
                       QStringLiteral("Define carpetas predeterminadas, revisa "
                                      "actualizaciones y administra opciones del producto."));
    layout->addSpacing(8);
    QVBoxLayout* cards = addCardList(layout, this);
    QWidget* list = cards->parentWidget();
    addKeyboardScrolling(qobject_cast<QAbstractScrollArea*>(list->parentWidget()->parentWidget()),
                         this, QStringLiteral("Ajustes"));
    session_->confirmReset = [this] { return askResetConfirmation(); };

    for (int i = 0; i < int(std::size(folderCardInfos)); ++i) {
        const FolderCardInfo& info = folderCardInfos[i];
        const auto which = SettingsFolder(i);
        auto* card = new FolderSettingCard(
            QString::fromLatin1(info.icon), QString::fromUtf8(info.title),
            QString::fromUtf8(info.description), QString(),
            [session, which] { session->changeFolder(which); }, list);
        folderCards_.append(card);
        cards->addWidget(card);
    }
    updatesCard_ = new UpdatesSettingCard(
        SettingsSession::installedVersion, [session] { session->checkForUpdates(); },
        [session] { session->downloadUpdate(); }, list);
    cards->addWidget(updatesCard_);

    hotkeyCard_ = new HotkeySettingCard(
        [session](const QKeyCombination& combination) {
            session->changeCaptureHotkey(combination);
        },
        [session] { session->resetCaptureHotkey(); }, list);
    cards->addWidget(hotkeyCard_);

    resetButton_ = makeOutlinedButton(QStringLiteral("Restablecer carpetas predeterminadas"),
                                      QStringLiteral("restore_rounded"), list);
    connect(resetButton_, &QPushButton::clicked, session_, &SettingsSession::resetDefaults);
    cards->addWidget(resetButton_, 0, Qt::AlignLeft);
    cards->addStretch(1);

    connect(session_, &SettingsSession::changed, this, &SettingsScreen::refresh);
    refresh();
}

bool SettingsScreen::askResetConfirmation() {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Restablecer carpetas predeterminadas"),
                    QStringLiteral("Las carpetas de Capturas, PDF, Compress y QR volverán a las "
                                   "predeterminadas. Las que elegiste dejarán de usarse."),
                    QMessageBox::NoButton, this);
    QPushButton* reset = box.addButton(QStringLiteral("Restablecer"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel); // Enter alone changes nothing
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == reset;
}

void SettingsScreen::refresh() {
    const SettingsSession& state = *session_;
    for (int i = 0; i < folderCards_.size(); ++i)
        folderCards_[i]->setFolder(state.folder(SettingsFolder(i)));
    updatesCard_->setState(state.serverVersion, state.updateStatus, state.checkingUpdates,
                           state.offersDownload());
    hotkeyCard_->setState(state.captureHotkey, state.hotkeyStatus, state.hotkeyEditable);
}

} // namespace zorbel
