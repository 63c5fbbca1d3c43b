#pragma once

#include "support/fake_win32_api.h"
#include "support/fakes.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QTemporaryDir>

#include <utility>

namespace zorbel::testing {

// What a Snip capture runs on in the session and screen tests: fakes for every platform
// facility and for the Windows API layer, an 800 × 600 virtual desktop at (-100, 20), the Snip
// folder stored as a fresh temporary folder, and the main window at `windowBounds`.
struct SnipCaptureFixture {
    static constexpr QRect windowBounds{50, 60, 700, 500};

    SnipCaptureFixture();
    SnipCaptureFixture(const SnipCaptureFixture&) = delete;
    SnipCaptureFixture& operator=(const SnipCaptureFixture&) = delete;

    FakePlatform platform;
    FakeWin32Api api;
    QTemporaryDir folder;
};

// A capture for the editor's tests: a `width` × `height` gradient, opaque (RGBA8888), so that
// every edit leaves a visible trace.
QImage editorCapture(int width = 40, int height = 30);

// `image` with numbered markers drawn at the given pixels, as the marker tool draws them.
QImage withMarkers(QImage image, const QList<std::pair<QPoint, int>>& markers);

} // namespace zorbel::testing
