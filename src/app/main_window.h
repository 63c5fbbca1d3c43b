#pragma once

#include <QList>
#include <QWidget>

namespace zorbel {

class OverlayLayer;
class PageStack;

// The single frameless window: a navigation stack of full-window pages, above it the overlay
// layer, and along the edges of the restored window the strips and corners that resize it.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    PageStack* pageStack() const { return pages_; }
    OverlayLayer* overlayLayer() const { return overlay_; }
    // The resize strips and corners (shown only while they can be used).
    const QList<QWidget*>& resizeGrips() const { return grips_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateResizeGrips();
    PageStack* pages_;
    OverlayLayer* overlay_;
    QList<QWidget*> grips_;
};

} // namespace zorbel
