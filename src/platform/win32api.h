#pragma once

// The Windows GDI, clipboard and hot-key functions the capture, clipboard and capture-key code
// call, by their own names and with their own contracts. On Windows they are the real API;
// elsewhere a stand-in built on the toolkit keeps the same contracts, so the code above runs
// unchanged on both. This header and the code that calls it use standard C++ only.
//
// Call the functions qualified (win32::GetDC): on Windows an unqualified call would also find
// the global function through the handle types and be ambiguous.

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace zorbel::win32 {

#ifdef _WIN32
using ::BITMAPINFO;
using ::BITMAPINFOHEADER;
using ::BOOL;
using ::DWORD;
using ::HANDLE;
using ::HBITMAP;
using ::HDC;
using ::HGDIOBJ;
using ::HGLOBAL;
using ::HWND;
using ::LONG;
using ::LPVOID;
using ::RGBQUAD;
using ::SIZE_T;
using ::UINT;
using ::WORD;
#else
struct HDC__;
struct HWND__;
struct HBITMAP__;
using HDC = HDC__*;
using HWND = HWND__*;
using HBITMAP = HBITMAP__*;
using HGDIOBJ = void*;
using HGLOBAL = void*;
using HANDLE = void*;
using LPVOID = void*;
using BOOL = int;
using UINT = unsigned int;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using WORD = std::uint16_t;
using SIZE_T = std::size_t;

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct RGBQUAD {
    std::uint8_t rgbBlue;
    std::uint8_t rgbGreen;
    std::uint8_t rgbRed;
    std::uint8_t rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// The same values as the system headers, which define them as macros.
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SRCCOPY ((zorbel::win32::DWORD)0x00CC0020)
#define BI_RGB 0L
#define DIB_RGB_COLORS 0
#define GMEM_MOVEABLE 0x0002
#define CF_DIB 8
#define MOD_ALT 0x0001
#define MOD_CONTROL 0x0002
#define MOD_SHIFT 0x0004
#define MOD_WIN 0x0008
#define MOD_NOREPEAT 0x4000
#define WM_HOTKEY 0x0312
#endif

static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");
static_assert(sizeof(BITMAPINFO) == 44, "BITMAPINFO with one colour entry is 44 bytes");

// One implementation of every function. The system's is in use unless a test swaps it.
struct Api {
    int (*GetSystemMetrics)(int index);
    HDC (*GetDC)(HWND window);
    int (*ReleaseDC)(HWND window, HDC dc);
    HDC (*CreateCompatibleDC)(HDC dc);
    BOOL (*DeleteDC)(HDC dc);
    HBITMAP (*CreateCompatibleBitmap)(HDC dc, int width, int height);
    HGDIOBJ (*SelectObject)(HDC dc, HGDIOBJ object);
    BOOL (*DeleteObject)(HGDIOBJ object);
    using BitBltFunction = BOOL (*)(HDC target, int x, int y, int width, int height, HDC source,
                                    int sourceX, int sourceY, DWORD rasterOperation);
    BitBltFunction BitBlt;
    int (*GetDIBits)(HDC dc, HBITMAP bitmap, UINT firstLine, UINT lines, LPVOID bits,
                     BITMAPINFO* info, UINT usage);
    HGLOBAL (*GlobalAlloc)(UINT flags, SIZE_T bytes);
    LPVOID (*GlobalLock)(HGLOBAL block);
    BOOL (*GlobalUnlock)(HGLOBAL block);
    HGLOBAL (*GlobalFree)(HGLOBAL block);
    BOOL (*OpenClipboard)(HWND owner);
    BOOL (*EmptyClipboard)();
    HANDLE (*SetClipboardData)(UINT format, HANDLE data);
    BOOL (*CloseClipboard)();
    BOOL (*RegisterHotKey)(HWND window, int id, UINT modifiers, UINT virtualKey);
    BOOL (*UnregisterHotKey)(HWND window, int id);
};

// The real API on Windows, the stand-in elsewhere.
const Api& systemApi();
// The implementation in use.
const Api& api();
// Puts `replacement` in use and returns the one it replaces (tests).
Api setApi(const Api& replacement);

inline int GetSystemMetrics(int index) {
    return api().GetSystemMetrics(index);
}
inline HDC GetDC(HWND window) {
    return api().GetDC(window);
}
inline int ReleaseDC(HWND window, HDC dc) {
    return api().ReleaseDC(window, dc);
}
inline HDC CreateCompatibleDC(HDC dc) {
    return api().CreateCompatibleDC(dc);
}
inline BOOL DeleteDC(HDC dc) {
    return api().DeleteDC(dc);
}
inline HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    return api().CreateCompatibleBitmap(dc, width, height);
}
inline HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    return api().SelectObject(dc, object);
}
inline BOOL DeleteObject(HGDIOBJ object) {
    return api().DeleteObject(object);
}
inline BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX,
                   int sourceY, DWORD rasterOperation) {
    return api().BitBlt(target, x, y, width, height, source, sourceX, sourceY, rasterOperation);
}
inline int GetDIBits(HDC dc, HBITMAP bitmap, UINT firstLine, UINT lines, LPVOID bits,
                     BITMAPINFO* info, UINT usage) {
    return api().GetDIBits(dc, bitmap, firstLine, lines, bits, info, usage);
}
inline HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    return api().GlobalAlloc(flags, bytes);
}
inline LPVOID GlobalLock(HGLOBAL block) {
    return api().GlobalLock(block);
}
inline BOOL GlobalUnlock(HGLOBAL block) {
    return api().GlobalUnlock(block);
}
inline HGLOBAL GlobalFree(HGLOBAL block) {
    return api().GlobalFree(block);
}
inline BOOL OpenClipboard(HWND owner) {
    return api().OpenClipboard(owner);
}
inline BOOL EmptyClipboard() {
    return api().EmptyClipboard();
}
inline HANDLE SetClipboardData(UINT format, HANDLE data) {
    return api().SetClipboardData(format, data);
}
inline BOOL CloseClipboard() {
    return api().CloseClipboard();
}
inline BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT virtualKey) {
    return api().RegisterHotKey(window, id, modifiers, virtualKey);
}
inline BOOL UnregisterHotKey(HWND window, int id) {
    return api().UnregisterHotKey(window, id);
}

} // namespace zorbel::win32
