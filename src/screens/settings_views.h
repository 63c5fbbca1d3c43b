#pragma once

#include <QPushButton>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

class QKeySequenceEdit;
class QLabel;

class QHBoxLayout;

class QVBoxLayout;

namespace zorbel {

class ElidedLabel;

// A small rounded chip on one line: "label: " in dimmed white, then the value in white. A value
// too long for the room left is cut with an ellipsis.
class MiniStatus final : public QWidget {
    Q_OBJECT
public:
    MiniStatus(const QString& label, const QString& value, QWidget* parent = nullptr);
    QString label() const { return label_; }
    QString value() const { return value_; }
    void setValue(const QString& value);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
    QString value_;
};

// One output folder: icon tile, title, description, the folder on one line (or "Cargando..."
// while it is not known yet) and a "Cambiar" button.
class FolderSettingCard final : public QWidget {
    Q_OBJECT
public:
    FolderSettingCard(const QString& icon, const QString& title, const QString& description,
                      const QString& folder, std::function<void()> onChange,
                      QWidget* parent = nullptr);
    void setFolder(const QString& folder);
    // The text shown in the folder line.
    QString folderText() const;
    QPushButton* changeButton() const { return changeButton_; }

private:
    ElidedLabel* folderLine_;
    QPushButton* changeButton_;
};

// The update check: installed and server versions, the status, a "Buscar" button that turns
// into a disabled "Buscando..." with a spinner while a check runs, and a download button
// while a newer version with a link is known.
class UpdatesSettingCard final : public QWidget {
    Q_OBJECT
public:
    UpdatesSettingCard(const QString& installedVersion, std::function<void()> onCheck,
                       std::function<void()> onDownload, QWidget* parent = nullptr);

    // `offerDownload`: whether the download button shows.
    void setState(const QString& serverText, const QString& statusText, bool checking,
                  bool offerDownload);

    QString description() const;
    QList<MiniStatus*> chips() const { return {installed_, server_, status_}; }
    QPushButton* checkButton() const { return checkButton_; }
    QPushButton* downloadButton() const { return downloadButton_; }
    bool isSpinning() const { return spinner_.state() == QAbstractAnimation::Running; }

private:
    MiniStatus* installed_;
    MiniStatus* server_;
    MiniStatus* status_;
    QPushButton* checkButton_;
    QPushButton* downloadButton_;
    QLabel* description_;
    QVariantAnimation spinner_;
};

// The global capture combination: the combination in a key recorder, a "Restablecer" button
// and a line that says whether it is active or why not. Each combination the user types into
// the recorder (modifiers and one key) goes to `onChange`; the screen then shows the
// combination really in effect with setState.
class HotkeySettingCard final : public QWidget {
    Q_OBJECT
public:
    HotkeySettingCard(std::function<void(const QKeyCombination&)> onChange,
                      std::function<void()> onReset, QWidget* parent = nullptr);

    // `shown`: the combination in the recorder; `enabled`: whether it can be changed here.
    void setState(const QString& shown, const QString& statusText, bool enabled);

    QKeySequenceEdit* editor() const { return editor_; }
    QPushButton* resetButton() const { return resetButton_; }
    QString statusText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHBoxLayout* row_ = nullptr;    // icon, texts, "Restablecer" on wide cards
    QVBoxLayout* column_ = nullptr; // the texts, and "Restablecer" under them on narrow ones
    QString shown_;                 // the combination as the row words it
    QKeySequenceEdit* editor_;
    QPushButton* resetButton_;
    QLabel* status_;
    std::function<void(const QKeyCombination&)> onChange_;
};

} // namespace zorbel
