// The real Windows API behind the layer; compiled on Windows only.
#include "platform/win32api.h"

#ifdef _WIN32

namespace zorbel::win32 {

// Returns one table shared by all callers. Each entry forwards its arguments to the Win32 function
// of the same name and hands back its result unchanged, so failures surface exactly as the system
// reports them.
const Api& systemApi() {
    // A function-local static is built on the first call, and C++ makes that initialisation
    // thread-safe. Brace initialisation fills Api in declaration order, so an entry added here
    // must sit at the matching place in Api.
    static const Api real = {
        [](int index) { return ::GetSystemMetrics(index); },
        [](HWND window) { return ::GetDC(window); },
        [](HWND window, HDC dc) { return ::ReleaseDC(window, dc); },
        [](HDC dc) { return ::CreateCompatibleDC(dc); },
        [](HDC dc) { return ::DeleteDC(dc); },
        [](HDC dc, int width, int height) { return ::CreateCompatibleBitmap(dc, width, height); },
        [](HDC dc, HGDIOBJ object) { return ::SelectObject(dc, object); },
        [](HGDIOBJ object) { return ::DeleteObject(object); },
        [](HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
           DWORD rasterOperation) {
            // BitBlt copies a rectangle of source pixels to the target, combining them per
            // rasterOperation; SRCCOPY copies them unchanged.
            return ::BitBlt(target, x, y, width, height, source, sourceX, sourceY, rasterOperation);
        },
        [](HDC dc, HBITMAP bitmap, UINT firstLine, UINT lines, LPVOID bits, BITMAPINFO* info,
           UINT usage) { return ::GetDIBits(dc, bitmap, firstLine, lines, bits, info, usage); },
        [](UINT flags, SIZE_T bytes) { return ::GlobalAlloc(flags, bytes); },
        [](HGLOBAL block) { return ::GlobalLock(block); },
        [](HGLOBAL block) { return ::GlobalUnlock(block); },
        [](HGLOBAL block) { return ::GlobalFree(block); },
        [](HWND owner) { return ::OpenClipboard(owner); },
        []() { return ::EmptyClipboard(); },
        [](UINT format, HANDLE data) { return ::SetClipboardData(format, data); },
        []() { return ::CloseClipboard(); },
        [](HWND window, int id, UINT modifiers, UINT virtualKey) {
            // RegisterHotKey fails when another registration already holds the same key
            // combination; the BOOL is passed back so the caller can see it.
            return ::RegisterHotKey(window, id, modifiers, virtualKey);
        },
        [](HWND window, int id) { return ::UnregisterHotKey(window, id); },
    };
    return real;
}

} // namespace zorbel::win32

#endif
