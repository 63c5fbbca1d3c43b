#pragma once

#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

namespace zorbel {

// The first screen: logo, tagline and spinner fading in (ease-out-cubic) while scaling from
// 0.94 to 1.0 (ease-out-back) over 1100 ms; 1650 ms after creation it replaces itself with the
// shell through the "/app" route. There is no way back.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget* parent = nullptr, int handOverMs = 1650);

    double fade() const;
    double scale() const;
    double progress() const { return progress_; }

Q_SIGNALS:
    // Emitted when the first frame has been painted.
    void firstFramePainted();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Starts the timed hand-over to the shell.
    void boot(int handOverMs);

    QVariantAnimation controller_;
    QVariantAnimation spinner_;
    QPixmap logo_;
    double progress_ = 0.0;
    double spin_ = 0.0;
    bool painted_ = false;
};

} // namespace zorbel
