#pragma once

#include "app/main_window.h"
#include "models/app_module.h"
#include "support/fakes.h"

#include <QMetaType>
#include <QSize>

class QWidget;

namespace zorbel {
class AppShell;
class CompressSession;
} // namespace zorbel

namespace zorbel::testing {

// A screen to look at: a module, for PDF one of its tools; `inner`: the terms page over Help,
// QR's style settings, Compress after a batch, PDF with ten files in the merge list.
struct ScreenTarget {
    AppModule module;
    int pdfTool = -1;
    bool inner = false;
};

// Every screen of the program, with a short name for test rows.
struct NamedScreenTarget {
    const char* name;
    ScreenTarget target;
};
extern const NamedScreenTarget screenTargets[16];

// A finished batch on the compress screen: a written row, one that grew, one unreadable and a
// kept original, with the totals line they give.
void showFinishedBatch(CompressSession& session);

// The real main window with the shell, opened on one screen, its slides at rest.
class ScreenWindow {
public:
    ScreenWindow(const ScreenTarget& target, QSize size);
    QWidget* screen() const { return screen_; }
    QWidget* window() { return &window_; }
    AppShell* shell() const { return shell_; }

private:
    FakePlatform platform_;
    MainWindow window_;
    AppShell* shell_;
    QWidget* screen_;
};

} // namespace zorbel::testing

Q_DECLARE_METATYPE(zorbel::testing::ScreenTarget)
