#pragma once

#include <QList>
#include <QPushButton>
#include <QWidget>

class QTextBrowser;

namespace zorbel {

// The terms of use as rich text: numbered sections, each a bold white heading and a body.
class AgreementText {
public:
    struct Section {
        QString heading;
        QString body;
    };
    static const QList<Section>& sections();
    // The heading followed by one line break, in bold white.
    static QString section(const QString& heading);
    // The body followed by two line breaks, in the base style.
    static QString body(const QString& text);
    // The whole terms text as HTML.
    static QString build();
};

// "Contrato de licencia": a full-window page above the shell with "Volver".
class LicenseAgreementScreen : public QWidget {
    Q_OBJECT
public:
    explicit LicenseAgreementScreen(QWidget* parent = nullptr);

    // Pops this page, returning to the help screen as it was.
    void goBack();
    QPushButton* backButton() const { return back_; }
    QTextBrowser* text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* back_;
    QTextBrowser* text_;
};

} // namespace zorbel
