#include "platform/win32_screen_capture.h"

#include "platform/win32api.h"

#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace zorbel {

using namespace win32;

namespace {

// Far above any desktop and any edit image, and below the 32-bit size fields of the header.
constexpr std::uint64_t maxPixelBytes = 0x7FFF0000u;

// Computed in 64 bits so the product cannot wrap: 1920 × 1080 gives 8,294,400 bytes, and 100000 ×
// 100000 gives 40,000,000,000, which still fits and is then refused against the limit.
std::uint64_t pixelBytes(int width, int height) {
    return std::uint64_t(width) * std::uint64_t(height) * 4u;
}

[[noreturn]] void fail(const char* message) {
    throw Win32Error(message);
}

void fillHeader(BITMAPINFOHEADER& header, int width, int height, std::uint64_t bytes) {
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = -height; // negative: rows top-down
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    // The narrowing to DWORD keeps the value because both callers check the size against
    // maxPixelBytes first.
    header.biSizeImage = DWORD(bytes);
    header.biXPelsPerMeter = 0;
    header.biYPelsPerMeter = 0;
    header.biClrUsed = 0;
    header.biClrImportant = 0;
}

// The pixels of the bitmap, still selected into `memory`, read through a zero-filled
// BITMAPINFO and a zero-filled pixel block. Both blocks are freed on every way out, the
// BITMAPINFO first.
std::vector<std::uint8_t> readBitmap(HDC memory, HBITMAP bitmap, int width, int height) {
    const std::uint64_t bytes = pixelBytes(width, height);
    std::vector<std::uint8_t> pixels;
    std::unique_ptr<std::uint8_t[]> info;
    try {
        info = std::make_unique<std::uint8_t[]>(sizeof(BITMAPINFO));
        // A bad_alloc from either allocation becomes a Win32Error, so callers see one exception
        // type.
        pixels.resize(std::size_t(bytes));
    } catch (const std::bad_alloc&) {
        info.reset();
        fail("No hay memoria suficiente para la captura.");
    }
    BITMAPINFO* bitmapInfo = reinterpret_cast<BITMAPINFO*>(info.get());
    fillHeader(bitmapInfo->bmiHeader, width, height, bytes);
    const int lines = win32::GetDIBits(memory, bitmap, 0, UINT(height), pixels.data(), bitmapInfo,
                                       DIB_RGB_COLORS);
    info.reset();
    if (lines == 0)
        fail("GetDIBits falló.");
    // The pixel block becomes the caller's buffer as it is: no second copy of the desktop.
    return pixels;
}

} // namespace

VirtualScreenInfo Win32ScreenCapture::getVirtualScreenInfo() {
    VirtualScreenInfo info;
    info.x = win32::GetSystemMetrics(SM_XVIRTUALSCREEN);
    info.y = win32::GetSystemMetrics(SM_YVIRTUALSCREEN);
    info.width = win32::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    info.height = win32::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    return info;
}

std::vector<std::uint8_t> Win32ScreenCapture::captureRegionBgra(int x, int y, int width,
                                                                int height) {
    // These refusals come before any acquisition, so nothing needs releasing on them.
    if (width <= 0 || height <= 0)
        fail("El área de captura está vacía.");
    if (pixelBytes(width, height) > maxPixelBytes)
        fail("El área de captura es demasiado grande.");

    HDC screen = win32::GetDC(nullptr);
    if (!screen)
        fail("GetDC falló.");
    HDC memory = win32::CreateCompatibleDC(screen);
    if (!memory) {
        win32::ReleaseDC(nullptr, screen);
        fail("CreateCompatibleDC falló.");
    }
    HBITMAP bitmap = win32::CreateCompatibleBitmap(screen, width, height);
    if (!bitmap) {
        win32::DeleteDC(memory);
        win32::ReleaseDC(nullptr, screen);
        fail("CreateCompatibleBitmap falló.");
    }
    // The previous object is kept so it can be selected back before the bitmap is deleted, since a
    // bitmap still selected into a context is not deleted.
    HGDIOBJ previous = win32::SelectObject(memory, bitmap);
    const auto release = [&] {
        win32::SelectObject(memory, previous);
        win32::DeleteObject(bitmap);
        win32::DeleteDC(memory);
        win32::ReleaseDC(nullptr, screen);
    };

    std::vector<std::uint8_t> pixels;
    // An exception from BitBlt or readBitmap passes through here, so the handles are released
    // before it continues.
    try {
        if (!win32::BitBlt(memory, 0, 0, width, height, screen, x, y, SRCCOPY))
            fail("BitBlt falló.");
        pixels = readBitmap(memory, bitmap, width, height);
    } catch (...) {
        release();
        throw;
    }
    release();
    return pixels;
}

void Win32ScreenCapture::copyBgraToClipboard(const std::vector<std::uint8_t>& bgra, int height,
                                             int width) {
    // Width 3 and height 2 need exactly 3 × 2 × 4 = 24 bytes; a buffer of 23 or 25 bytes is
    // refused.
    if (width < 0 || height < 0 || pixelBytes(width, height) != bgra.size())
        fail("Los píxeles no coinciden con el tamaño de la imagen.");
    if (bgra.size() > maxPixelBytes)
        fail("La imagen es demasiado grande para el portapapeles.");

    const std::size_t total = sizeof(BITMAPINFOHEADER) + bgra.size();
    HGLOBAL block = win32::GlobalAlloc(GMEM_MOVEABLE, total);
    void* address = block ? win32::GlobalLock(block) : nullptr;
    if (!address) {
        if (block)
            win32::GlobalFree(block);
        fail("GlobalLock falló.");
    }
    BITMAPINFOHEADER header;
    fillHeader(header, width, height, bgra.size());
    auto* bytes = static_cast<std::uint8_t*>(address);
    std::memcpy(bytes, &header, sizeof header);
    // A zero width or height gives an empty buffer, and the block then holds only the header.
    if (!bgra.empty())
        std::memcpy(bytes + sizeof header, bgra.data(), bgra.size());
    // Unlocked before the block is handed to SetClipboardData.
    win32::GlobalUnlock(block);

    if (!win32::OpenClipboard(nullptr)) {
        win32::GlobalFree(block);
        fail("OpenClipboard falló.");
    }
    win32::EmptyClipboard();
    if (!win32::SetClipboardData(CF_DIB, block)) {
        win32::GlobalFree(block);
        win32::CloseClipboard();
        fail("SetClipboardData falló.");
    }
    // The clipboard owns the block now.
    win32::CloseClipboard();
}

} // namespace zorbel
