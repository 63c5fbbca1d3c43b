#pragma once

#include "modules/qr/qr_export.h"
#include "modules/qr/qr_payload.h"
#include "modules/qr/qr_render.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zorbel {

class ElidedLabel;
class QrColorChip;
class QrPreview;
class QrTextField;
class StatusLine;
class ToggleChip;

// A colour preset of the style panel.
struct ColorOption {
    QString label;
    QrArgb color;
};

// The `qr` module: the form of the nine QR types, the style panel, the live preview and the
// PNG export. The state lives in the public fields; each user action is one public operation,
// and the widgets only show the state. Every change of a field refreshes the preview.
// Painting, encoding and writing the PNG, and decoding a custom logo, run on the job runner;
// exports run on its ordered lane, one after another in the order they were started, and an
// export still writes its file when the screen is closed meanwhile (only its status is lost).
class QrScreen : public QWidget {
    Q_OBJECT
public:
    explicit QrScreen(QWidget* parent = nullptr);
    ~QrScreen() override;

    // State.
    QString qrType = QStringLiteral("Texto");
    QrInputs inputs;
    bool showSettings = false;
    bool includeLogo = false;
    std::optional<QString> customLogoPath;
    QrArgb qrColor = 0xFF000000u;
    QrArgb backgroundColor = 0xFFFFFFFFu;
    QString status = QStringLiteral("Escribe contenido para generar un QR.");
    QString outputFolder;
    int pendingExports = 0; // exports started whose outcome has not come back yet
    const QList<ColorOption> qrColorOptions = {{QStringLiteral("Negro"), 0xFF000000u},
                                               {QStringLiteral("Azul"), 0xFF0B4EA2u},
                                               {QStringLiteral("Verde"), 0xFF008C5Au},
                                               {QStringLiteral("Rojo"), 0xFFB3261Eu},
                                               {QStringLiteral("Morado"), 0xFF6A35B1u}};
    const QList<ColorOption> backgroundOptions = {{QStringLiteral("Blanco"), 0xFFFFFFFFu},
                                                  {QStringLiteral("Azul claro"), 0xFFEAF6FFu},
                                                  {QStringLiteral("Verde claro"), 0xFFEAFBF3u},
                                                  {QStringLiteral("Crema"), 0xFFFFF8E8u}};

    // Asks for a colour text: (dialog title, pre-filled text) to the trimmed answer, or none
    // when cancelled. The custom-colour dialog by default; tests put a stand-in here.
    std::function<std::optional<QString>(const QString& title, const QString& current)> askColor;

    // The payload of the current type and values.
    QString qrData() const;
    QrStyle style() const { return {qrColor, backgroundColor, includeLogo}; }

    // User actions.
    void loadOutputFolder();
    void setQrType(const QString& type);
    void setInput(QrInputField field, const QString& text);
    void generatePassword();
    void setShowSettings(bool value);
    void setQrColor(QrArgb color);
    void setBackgroundColor(QrArgb color);
    void chooseCustomColor(bool forCode);
    void setIncludeLogo(bool value);
    void selectCustomLogo();
    void removeLogo();
    void exportPng();
    void openOutputFolder();

    // Shows the state in the widgets; every operation ends with it.
    void refresh();

    // Widgets, for tests.
    QComboBox* typeSelector() const { return typeSelector_; }
    const std::vector<QrTextField*>& fields() const { return fields_; }
    QPushButton* generatePasswordButton() const { return generateButton_; }
    QPushButton* exportButton() const { return exportButton_; }
    QPushButton* settingsButton() const { return settingsButton_; }
    QStackedWidget* leftPanel() const { return leftPanel_; }
    QWidget* formPanel() const { return formPanel_; }
    QWidget* settingsPanel() const { return settingsPanel_; }
    QToolButton* backButton() const { return backButton_; }
    QPushButton* applyAndBackButton() const { return applyButton_; }
    const std::vector<QrColorChip*>& qrColorChips() const { return qrChips_; }
    const std::vector<QrColorChip*>& backgroundChips() const { return backgroundChips_; }
    QPushButton* customQrColorButton() const { return customQrColorButton_; }
    QPushButton* customBackgroundButton() const { return customBackgroundButton_; }
    ToggleChip* includeLogoChip() const { return includeLogoChip_; }
    QPushButton* customLogoButton() const { return customLogoButton_; }
    QPushButton* removeLogoButton() const { return removeLogoButton_; }
    QLabel* previewPlaceholder() const { return previewPlaceholder_; }
    // The export area on screen (the preview's handle).
    QrPreview* previewArea() const { return preview_; }
    const QrSymbol& shownSymbol() const { return symbol_; }
    const QrLogo& shownLogo() const { return logo_; }
    bool loadingLogo() const { return loadingLogo_; }
    ElidedLabel* statusLabel() const;
    QPushButton* openLocationButton() const;

Q_SIGNALS:
    // The state has changed and the view shows it.
    void changed();

private:
    QWidget* buildFormPanel();
    QWidget* buildSettingsPanel();
    QWidget* buildStyleControls(QWidget* parent);
    void rebuildFields();
    // Starts loading the logo the style asks for when it changed; the preview shows it once
    // it has been decoded.
    void updateLogo();

    QComboBox* typeSelector_ = nullptr;
    QWidget* fieldsContent_ = nullptr;
    QVBoxLayout* fieldsLayout_ = nullptr;
    std::vector<QrTextField*> fields_;
    std::vector<QrInputField> fieldValues_;
    QString builtType_;
    QPushButton* generateButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPushButton* settingsButton_ = nullptr;
    QStackedWidget* leftPanel_ = nullptr;
    QWidget* formPanel_ = nullptr;
    QWidget* settingsPanel_ = nullptr;
    QToolButton* backButton_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    std::vector<QrColorChip*> qrChips_;
    std::vector<QrColorChip*> backgroundChips_;
    QPushButton* customQrColorButton_ = nullptr;
    QPushButton* customBackgroundButton_ = nullptr;
    ToggleChip* includeLogoChip_ = nullptr;
    QPushButton* customLogoButton_ = nullptr;
    QPushButton* removeLogoButton_ = nullptr;
    QStackedWidget* previewStack_ = nullptr;
    QLabel* previewPlaceholder_ = nullptr;
    QrPreview* preview_ = nullptr;
    StatusLine* statusLine_ = nullptr;

    QString shownPayload_;
    QrSymbol symbol_;
    QrLogo logo_;
    bool logoRequested_ = false;
    std::optional<QString> requestedLogoPath_;
    int logoRequest_ = 0;
    bool loadingLogo_ = false;
    bool refreshing_ = false;
};

} // namespace zorbel
