#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace zorbel {

// Text on at most `maxLines` lines, wrapped at word boundaries, the last line cut with an
// ellipsis when the text does not fit.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    ElidedLabel(int maxLines, QRgb color, int pixelSize, QFont::Weight weight,
                QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    void setColor(QRgb color);
    QRgb color() const { return color_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int maxLines_;
    QRgb color_;
    QString text_;
};

} // namespace zorbel
