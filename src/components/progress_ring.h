#pragma once

#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace zorbel {

// A small circular progress indicator: an arc for a known fraction 0..1, or a turning arc
// when the value is unknown. The turning animation runs only while the ring is visible.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(int diameter, QWidget* parent = nullptr);

    // A fraction 0..1 (clamped), or nothing for an indeterminate ring.
    void setValue(std::optional<double> value);
    std::optional<double> value() const { return value_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateSpin();

    std::optional<double> value_;
    QVariantAnimation* spin_;
    qreal angle_ = 0;
};

} // namespace zorbel
