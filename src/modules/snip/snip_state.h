#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <optional>

namespace zorbel {

// The Snip session's own state (the image under annotation is its edit session's). The status
// line, the Snip folder and the last file written are shared by the capture side and the
// editor; the other fields belong to a capture under way. Whether the selection overlay is up
// is the session's to know (overlayShown).
struct SnipSessionState {
    QString status = QStringLiteral("Listo para capturar.");
    QString outputFolder;
    std::optional<QString> lastSavedPath;
    // The frozen desktop while the overlay is up (Format_RGB32, in the captured pixel order).
    std::optional<QImage> fullCapture;
    // The window's bounds and maximised state from before the capture, to give back.
    std::optional<QRect> previousBounds;
    bool wasMaximized = false;
};

} // namespace zorbel
