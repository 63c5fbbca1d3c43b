#pragma once

namespace zorbel {

// Loads Qt's own Spanish texts (file dialogs, the context menu of text fields, standard
// buttons), embedded in the program, whatever the system language. Only Qt's texts change: the
// default locale, and so number formatting, stays as it is. Call once a QCoreApplication
// exists; returns false when the embedded catalogue cannot be loaded.
bool installQtSpanishTexts();

} // namespace zorbel
