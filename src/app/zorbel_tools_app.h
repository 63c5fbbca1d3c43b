#pragma once

#include <QColor>
#include <QSize>
#include <QString>

namespace zorbel {

class MainWindow;
class WindowManager;

// The root application object: installs the "/app" route and the splash as the home page.
class ZorbelToolsApp {
public:
    explicit ZorbelToolsApp(MainWindow& window);
};

// Applies the start-up window options once the native window is ready, in order: leave full
// screen / maximised / minimised, size 1180 × 760, centre on the display under the pointer,
// background, title; then hide the native caption, maximise, show and focus.
void applyWindowOptions(WindowManager& windowManager);

// The program: the start-up sequence, then the event loop. Returns the exit code.
int runZorbelTools(int argc, char** argv);

} // namespace zorbel
