/*
 * Sets up the Snip capture fixture's fakes and builds test images: an opaque colour gradient, and
 * a copy of an image with numbered markers drawn on it.
 */
#include "support/snip_fixtures.h"

#include "modules/snip/annotation_raster.h"
#include "services/app_settings_service.h"

namespace zorbel::testing {

SnipCaptureFixture::SnipCaptureFixture() {
    api.desktop = {-100, 20, 800, 600};
    platform.preferences->values.insert(AppSettingsService::snipKey, folder.path());
    platform.windowManager->setBounds(windowBounds);
    // Cleared after setBounds so tests see only the window manager calls made by the code under
    // test.
    platform.windowManager->calls.clear();
}

QImage editorCapture(int width, int height) {
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(5 * x, 7 * y, 90, 255));
    return image;
}

QImage withMarkers(QImage image, const QList<std::pair<QPoint, int>>& markers) {
    for (const auto& [at, number] : markers)
        raster::drawNumber(image, at.x(), at.y(), number);
    return image;
}

} // namespace zorbel::testing
