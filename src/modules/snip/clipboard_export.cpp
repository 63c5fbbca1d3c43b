#include "modules/snip/clipboard_export.h"

#include <QClipboard>
#include <QGuiApplication>

namespace zorbel {

void copyImageToClipboard(const QImage& image) {
    QGuiApplication::clipboard()->setImage(image);
}

} // namespace zorbel
