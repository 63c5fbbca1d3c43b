#pragma once

#include "modules/qr/qr_payload.h"
#include "modules/qr/qr_session.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QBoxLayout;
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

// The `qr` module's screen: the form of the nine QR types, the style panel, the live preview
// and the status line. It holds no state of its own: it shows its QrSession on every
// `changed()` and passes each input (typed text, clicks) to the session's operation.
class QrScreen : public QWidget {
    Q_OBJECT
public:
    // Over `session`, which outlives the screen (the shell keeps one for the whole run).
    explicit QrScreen(QrSession& session, QWidget* parent = nullptr);
    // Over a session of its own.
    explicit QrScreen(QWidget* parent = nullptr);
    ~QrScreen() override;

    QrSession& session() { return *session_; }

    // Widgets, for tests.
    QComboBox* typeSelector() const { return typeSelector_; }
    const std::vector<QrTextField*>& fields() const { return fields_; }
    QPushButton* generatePasswordButton() const { return generateButton_; }
    QPushButton* exportButton() const { return exportButton_; }
    QPushButton* exportSvgButton() const { return exportSvgButton_; }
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
    // The scan check's warning under the code; hidden while the code reads back.
    QLabel* scanWarningLabel() const { return scanWarning_; }
    ElidedLabel* statusLabel() const;
    QPushButton* openLocationButton() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QBoxLayout* columns_ = nullptr;
    QBoxLayout* actions_ = nullptr; // the export buttons
    QWidget* previewCard_ = nullptr;
    QWidget* buildFormPanel();
    QWidget* buildSettingsPanel();
    QWidget* buildStyleControls(QWidget* parent);
    void rebuildFields();
    // Shows the session's state in the widgets.
    void render();

    QrSession* session_;

    QComboBox* typeSelector_ = nullptr;
    QWidget* fieldsContent_ = nullptr;
    QVBoxLayout* fieldsLayout_ = nullptr;
    std::vector<QrTextField*> fields_;
    std::vector<QrInputField> fieldValues_;
    QString builtType_;
    QPushButton* generateButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPushButton* exportSvgButton_ = nullptr;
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
    QLabel* scanWarning_ = nullptr;
    StatusLine* statusLine_ = nullptr;
    bool rendering_ = false;
};

} // namespace zorbel
