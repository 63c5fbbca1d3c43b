#pragma once

#include "models/virtual_screen_info.h"
#include "platform/win32api.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace zorbel::testing {

// A Windows API layer without a system: every call is recorded by name with its arguments
// ("SelectObject(memDC,bitmap)"), any function can be made to fail at its n-th call, handles
// are tracked so that a leak or a double release shows, and the desktop is a computed
// pattern. Installed for its lifetime; one at a time.
class FakeWin32Api {
public:
    FakeWin32Api();
    ~FakeWin32Api();
    FakeWin32Api(const FakeWin32Api&) = delete;
    FakeWin32Api& operator=(const FakeWin32Api&) = delete;

    // The call of `function` numbered `nth` (from 1) fails the way the system reports it.
    void failOn(const QString& function, int nth = 1) { failures.insert(function, nth); }

    // Blue, green, red and fourth byte of the desktop pixel at (x, y).
    static std::uint32_t desktopPixel(int x, int y);

    // Handles still held (device contexts, bitmaps, unlocked or locked global blocks that the
    // program still owns); empty after every way out of a correct caller.
    QStringList leaks() const;

    QStringList calls;
    VirtualScreenInfo desktop{-1280, 0, 2560, 1024};
    // The 44 bytes of BITMAPINFO as GetDIBits received them, and whether the bitmap was still
    // selected into the memory context at that moment.
    QByteArray dibitsInfo;
    bool bitmapSelectedAtGetDIBits = false;
    // The CF_DIB block the clipboard accepted, copied byte for byte.
    QByteArray clipboardBlock;
    bool clipboardOpen = false;
    bool clipboardEmptied = false;

    // Internal state, public for the C callbacks.
    QHash<QString, int> failures;
    QHash<QString, int> counts;
    int liveScreenDc = 0;
    int liveMemoryDc = 0;
    int liveBitmap = 0;
    bool bitmapSelected = false;
    int capturedX = 0, capturedY = 0, capturedWidth = 0, capturedHeight = 0;
    bool blitted = false;
    struct Block {
        QByteArray bytes;
        int locks = 0;
        bool ownedByClipboard = false;
    };
    QHash<const void*, Block*> blocks;
    int nextBlock = 1;

private:
    win32::Api previous_;
};

} // namespace zorbel::testing
