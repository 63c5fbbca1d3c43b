#pragma once

#include <QWidget>

namespace zorbel {

class OverlayLayer;
class PageStack;

// The single frameless window: a navigation stack of full-window pages and, above it, the
// overlay layer.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    PageStack* pageStack() const { return pages_; }
    OverlayLayer* overlayLayer() const { return overlay_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PageStack* pages_;
    OverlayLayer* overlay_;
};

} // namespace zorbel
