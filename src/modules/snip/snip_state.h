#pragma once

#include "modules/snip/annotation_tools.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <optional>

namespace zorbel {

// The Snip screen's state, owned by its session: created when the screen is shown, dropped when
// the user leaves it. The capture side (window choreography) and the editor side work on the
// same record. Whether the selection overlay is up is the session's to know (overlayShown).
struct SnipScreenState {
    QString status = QStringLiteral("Listo para capturar.");
    QString outputFolder;
    std::optional<QString> lastSavedPath;
    // PNG bytes of the edit image as last refreshed; the preview shows these.
    std::optional<QByteArray> previewBytes;
    // The frozen desktop while the overlay is up (Format_RGB32, in the captured pixel order).
    std::optional<QImage> fullCapture;
    // The image under annotation (RGBA8888); every edit changes it in place.
    std::optional<QImage> editImage;
    EditTool tool = EditTool::arrow;
    QList<QImage> undoStack;
    int nextNumber = 1;
    std::optional<QRectF> previewRect;
    std::optional<QPointF> dragStart;
    std::optional<QPointF> dragCurrent;
    std::optional<QRect> previousBounds;
    bool wasMaximized = false;
};

} // namespace zorbel
