#pragma once

#include "theme/theme.h"

class QApplication;

namespace zorbel::theme {

// Loads the embedded fonts, sets Inter as the application font and installs the palette
// and the style sheet of buttons, inputs, tooltips and scroll bars.
void apply(QApplication& app);

} // namespace zorbel::theme
