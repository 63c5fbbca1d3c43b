#pragma once

#include <QWidget>

namespace zorbel {

// A layer above every page of the window (title bar included). It is hidden and lets input
// through while it holds nothing; inserted widgets fill it.
class OverlayLayer : public QWidget {
    Q_OBJECT
public:
    explicit OverlayLayer(QWidget* parent = nullptr);

    // The overlay layer of `widget`'s window, or nullptr.
    static OverlayLayer* of(const QWidget* widget);

    void insert(QWidget* entry);
    // Takes `entry` out of the layer; the caller decides its fate.
    void remove(QWidget* entry);
    int count() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    void updateVisibility();
};

} // namespace zorbel
