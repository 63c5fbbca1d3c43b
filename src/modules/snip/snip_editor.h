#pragma once

#include "modules/snip/snip_state.h"

#include <QObject>
#include <QWidget>

namespace zorbel {

// The annotation side of the Snip screen: its tool bar, its preview panel and the edit
// operations, all working on the screen's state. The screen places the two widgets in its
// layout and listens to stateChanged to refresh its buttons and status line.
class SnipEditor : public QObject {
    Q_OBJECT
public:
    SnipEditor(SnipScreenState& state, QObject* parent = nullptr);

    // Created on first use; the caller's layout takes ownership.
    QWidget* toolBar();
    QWidget* preview();

    // Called by the screen after a capture has replaced editImage and previewBytes.
    void captureReplaced();

    void saveEditedImage();
    void copyImageAgain();

Q_SIGNALS:
    void stateChanged();

private:
    SnipScreenState& state_;
    QWidget* toolBar_ = nullptr;
    QWidget* preview_ = nullptr;
};

} // namespace zorbel
