#include "support/fake_win32_api.h"

#include <cstring>

namespace zorbel::testing {

using namespace win32;

namespace {

FakeWin32Api* fake = nullptr;

// Symbolic handles: distinct, never dereferenced by the fake's callers.
HDC const screenDc = reinterpret_cast<HDC>(std::uintptr_t(0x1000));
HDC const memoryDc = reinterpret_cast<HDC>(std::uintptr_t(0x2000));
HBITMAP const bitmapHandle = reinterpret_cast<HBITMAP>(std::uintptr_t(0x3000));
HGDIOBJ const stockHandle = reinterpret_cast<HGDIOBJ>(std::uintptr_t(0x4000));

QString name(const void* handle) {
    if (!handle)
        return QStringLiteral("NULL");
    if (handle == screenDc)
        return QStringLiteral("screenDC");
    if (handle == memoryDc)
        return QStringLiteral("memDC");
    if (handle == bitmapHandle)
        return QStringLiteral("bitmap");
    if (handle == stockHandle)
        return QStringLiteral("stock");
    if (fake->blocks.contains(handle))
        return QStringLiteral("block");
    return QStringLiteral("unknown");
}

// Records the call and tells whether this one is to fail.
bool record(const char* function, const QString& arguments) {
    const QString key = QString::fromLatin1(function);
    fake->calls << key + QLatin1Char('(') + arguments + QLatin1Char(')');
    const int count = ++fake->counts[key];
    return fake->failures.value(key, 0) == count;
}

int fakeGetSystemMetrics(int index) {
    if (record("GetSystemMetrics", QString::number(index)))
        return 0;
    switch (index) {
    case SM_XVIRTUALSCREEN:
        return fake->desktop.x;
    case SM_YVIRTUALSCREEN:
        return fake->desktop.y;
    case SM_CXVIRTUALSCREEN:
        return fake->desktop.width;
    case SM_CYVIRTUALSCREEN:
        return fake->desktop.height;
    }
    return 0;
}

HDC fakeGetDC(HWND window) {
    if (record("GetDC", name(window)))
        return nullptr;
    ++fake->liveScreenDc;
    return screenDc;
}

int fakeReleaseDC(HWND window, HDC dc) {
    record("ReleaseDC", name(window) + QLatin1Char(',') + name(dc));
    if (dc != screenDc || fake->liveScreenDc == 0)
        return 0;
    --fake->liveScreenDc;
    return 1;
}

HDC fakeCreateCompatibleDC(HDC dc) {
    if (record("CreateCompatibleDC", name(dc)))
        return nullptr;
    ++fake->liveMemoryDc;
    return memoryDc;
}

BOOL fakeDeleteDC(HDC dc) {
    record("DeleteDC", name(dc));
    if (dc != memoryDc || fake->liveMemoryDc == 0)
        return 0;
    --fake->liveMemoryDc;
    return 1;
}

HBITMAP fakeCreateCompatibleBitmap(HDC dc, int width, int height) {
    if (record("CreateCompatibleBitmap",
               QStringLiteral("%1,%2,%3").arg(name(dc)).arg(width).arg(height)))
        return nullptr;
    ++fake->liveBitmap;
    fake->capturedWidth = width;
    fake->capturedHeight = height;
    return bitmapHandle;
}

HGDIOBJ fakeSelectObject(HDC dc, HGDIOBJ object) {
    record("SelectObject", name(dc) + QLatin1Char(',') + name(object));
    if (dc != memoryDc)
        return nullptr;
    if (object == bitmapHandle) {
        fake->bitmapSelected = true;
        return stockHandle;
    }
    if (object == stockHandle && fake->bitmapSelected) {
        fake->bitmapSelected = false;
        return bitmapHandle;
    }
    return nullptr;
}

BOOL fakeDeleteObject(HGDIOBJ object) {
    record("DeleteObject", name(object));
    if (object != bitmapHandle || fake->liveBitmap == 0 || fake->bitmapSelected)
        return 0;
    --fake->liveBitmap;
    return 1;
}

BOOL fakeBitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX,
                int sourceY, DWORD rasterOperation) {
    const QString op = rasterOperation == SRCCOPY ? QStringLiteral("SRCCOPY")
                                                  : QString::number(rasterOperation, 16);
    if (record("BitBlt", QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9")
                             .arg(name(target))
                             .arg(x)
                             .arg(y)
                             .arg(width)
                             .arg(height)
                             .arg(name(source))
                             .arg(sourceX)
                             .arg(sourceY)
                             .arg(op)))
        return 0;
    fake->capturedX = sourceX;
    fake->capturedY = sourceY;
    fake->blitted = true;
    return 1;
}

int fakeGetDIBits(HDC dc, HBITMAP bitmap, UINT firstLine, UINT lines, LPVOID bits, BITMAPINFO* info,
                  UINT usage) {
    const bool failing =
        record("GetDIBits", QStringLiteral("%1,%2,%3,%4,%5")
                                .arg(name(dc), name(bitmap))
                                .arg(firstLine)
                                .arg(lines)
                                .arg(usage == DIB_RGB_COLORS ? QStringLiteral("DIB_RGB_COLORS")
                                                             : QString::number(usage)));
    fake->dibitsInfo = QByteArray(reinterpret_cast<const char*>(info), sizeof(BITMAPINFO));
    fake->bitmapSelectedAtGetDIBits = fake->bitmapSelected;
    if (failing || !bits)
        return 0;
    auto* out = static_cast<std::uint8_t*>(bits);
    for (int row = 0; row < int(lines); ++row)
        for (int column = 0; column < fake->capturedWidth; ++column) {
            const std::uint32_t pixel =
                fake->blitted
                    ? FakeWin32Api::desktopPixel(fake->capturedX + column, fake->capturedY + row)
                    : 0;
            std::uint8_t* p = out + (std::size_t(row) * fake->capturedWidth + column) * 4;
            p[0] = pixel & 0xFF;
            p[1] = (pixel >> 8) & 0xFF;
            p[2] = (pixel >> 16) & 0xFF;
            p[3] = pixel >> 24;
        }
    return int(lines);
}

HGLOBAL fakeGlobalAlloc(UINT flags, SIZE_T bytes) {
    const QString flagText =
        flags == GMEM_MOVEABLE ? QStringLiteral("GMEM_MOVEABLE") : QString::number(flags);
    if (record("GlobalAlloc", flagText + QLatin1Char(',') + QString::number(bytes)))
        return nullptr;
    auto* block = new FakeWin32Api::Block;
    // Not zero-filled, as the system's: stale bytes show any field left unwritten.
    block->bytes = QByteArray(qsizetype(bytes), char(0xCD));
    const void* handle = reinterpret_cast<const void*>(std::uintptr_t(0x10000 * fake->nextBlock++));
    fake->blocks.insert(handle, block);
    return const_cast<void*>(handle);
}

LPVOID fakeGlobalLock(HGLOBAL handle) {
    if (record("GlobalLock", name(handle)))
        return nullptr;
    FakeWin32Api::Block* block = fake->blocks.value(handle);
    if (!block || block->ownedByClipboard)
        return nullptr;
    ++block->locks;
    return block->bytes.data();
}

BOOL fakeGlobalUnlock(HGLOBAL handle) {
    record("GlobalUnlock", name(handle));
    FakeWin32Api::Block* block = fake->blocks.value(handle);
    if (!block || block->locks == 0)
        return 0;
    --block->locks;
    return block->locks > 0;
}

HGLOBAL fakeGlobalFree(HGLOBAL handle) {
    record("GlobalFree", name(handle));
    FakeWin32Api::Block* block = fake->blocks.value(handle);
    if (!block || block->ownedByClipboard)
        return handle;
    fake->blocks.remove(handle);
    delete block;
    return nullptr;
}

BOOL fakeOpenClipboard(HWND owner) {
    if (record("OpenClipboard", name(owner)) || fake->clipboardOpen)
        return 0;
    fake->clipboardOpen = true;
    return 1;
}

BOOL fakeEmptyClipboard() {
    if (record("EmptyClipboard", {}) || !fake->clipboardOpen)
        return 0;
    fake->clipboardEmptied = true;
    fake->clipboardBlock.clear();
    return 1;
}

HANDLE fakeSetClipboardData(UINT format, HANDLE data) {
    const QString formatText =
        format == CF_DIB ? QStringLiteral("CF_DIB") : QString::number(format);
    if (record("SetClipboardData", formatText + QLatin1Char(',') + name(data)) ||
        !fake->clipboardOpen)
        return nullptr;
    FakeWin32Api::Block* block = fake->blocks.value(data);
    if (!block || block->locks > 0)
        return nullptr;
    block->ownedByClipboard = true;
    fake->clipboardBlock = block->bytes;
    return data;
}

BOOL fakeCloseClipboard() {
    record("CloseClipboard", {});
    if (!fake->clipboardOpen)
        return 0;
    fake->clipboardOpen = false;
    return 1;
}

// The capture tests register no hot keys; these only record the call.
BOOL fakeRegisterHotKey(HWND, int, UINT, UINT) {
    fake->calls << QStringLiteral("RegisterHotKey");
    return 1;
}

BOOL fakeUnregisterHotKey(HWND, int) {
    fake->calls << QStringLiteral("UnregisterHotKey");
    return 1;
}

const Api fakeApi = {
    fakeGetSystemMetrics, fakeGetDC,
    fakeReleaseDC,        fakeCreateCompatibleDC,
    fakeDeleteDC,         fakeCreateCompatibleBitmap,
    fakeSelectObject,     fakeDeleteObject,
    fakeBitBlt,           fakeGetDIBits,
    fakeGlobalAlloc,      fakeGlobalLock,
    fakeGlobalUnlock,     fakeGlobalFree,
    fakeOpenClipboard,    fakeEmptyClipboard,
    fakeSetClipboardData, fakeCloseClipboard,
    fakeRegisterHotKey,   fakeUnregisterHotKey,
};

} // namespace

FakeWin32Api::FakeWin32Api() {
    Q_ASSERT(!fake);
    fake = this;
    previous_ = setApi(fakeApi);
}

FakeWin32Api::~FakeWin32Api() {
    setApi(previous_);
    qDeleteAll(blocks);
    fake = nullptr;
}

std::uint32_t FakeWin32Api::desktopPixel(int x, int y) {
    // Every channel differs from its neighbours, and the fourth byte varies too.
    const std::uint32_t b = std::uint32_t(x * 7 + y) & 0xFF;
    const std::uint32_t g = std::uint32_t(x + y * 5 + 3) & 0xFF;
    const std::uint32_t r = std::uint32_t(x * 3 + y * 11 + 101) & 0xFF;
    const std::uint32_t a = std::uint32_t(x + y * 2) & 0xFF;
    return b | (g << 8) | (r << 16) | (a << 24);
}

QStringList FakeWin32Api::leaks() const {
    QStringList held;
    if (liveScreenDc)
        held << QStringLiteral("screenDC");
    if (liveMemoryDc)
        held << QStringLiteral("memDC");
    if (liveBitmap)
        held << QStringLiteral("bitmap");
    if (clipboardOpen)
        held << QStringLiteral("clipboard");
    for (const Block* block : blocks)
        if (!block->ownedByClipboard)
            held << QStringLiteral("block");
    return held;
}

} // namespace zorbel::testing
