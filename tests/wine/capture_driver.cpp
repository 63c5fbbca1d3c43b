// Drives the capture and clipboard code on the real Windows API (built with mingw-w64, run
// under Wine by wine_capture.sh). Standard C++ and the Windows API only.
//   capture-driver metrics                     prints "X Y WIDTH HEIGHT" of the virtual desktop
//   capture-driver capture X Y W H FILE        writes the captured BGRA rows to FILE
//   capture-driver clipboard W H               puts a W × H pattern on the clipboard as CF_DIB,
//                                              reads it back and compares it byte for byte
// Exits 0 on success, 1 with a message on stderr otherwise.

#include "platform/win32_screen_capture.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using zorbel::Win32Error;
using zorbel::Win32ScreenCapture;

namespace {

int metrics() {
    const zorbel::VirtualScreenInfo info = Win32ScreenCapture::getVirtualScreenInfo();
    std::printf("%d %d %d %d\n", info.x, info.y, info.width, info.height);
    return 0;
}

int capture(int x, int y, int width, int height, const char* file) {
    const std::vector<std::uint8_t> bgra =
        Win32ScreenCapture::captureRegionBgra(x, y, width, height);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bgra.data()), std::streamsize(bgra.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", file);
        return 1;
    }
    return 0;
}

int clipboard(int width, int height) {
    std::vector<std::uint8_t> bgra(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < bgra.size(); ++i)
        bgra[i] = std::uint8_t((i * 31 + i / 7) & 0xFF);
    Win32ScreenCapture::copyBgraToClipboard(bgra, height, width);

    if (!OpenClipboard(nullptr)) {
        std::fprintf(stderr, "cannot open the clipboard to read it back\n");
        return 1;
    }
    int status = 1;
    if (HANDLE data = GetClipboardData(CF_DIB)) {
        const SIZE_T size = GlobalSize(data);
        const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(data));
        BITMAPINFOHEADER expected{};
        expected.biSize = 40;
        expected.biWidth = width;
        expected.biHeight = -height;
        expected.biPlanes = 1;
        expected.biBitCount = 32;
        expected.biCompression = BI_RGB;
        expected.biSizeImage = DWORD(bgra.size());
        if (!bytes)
            std::fprintf(stderr, "GlobalLock of the clipboard data failed\n");
        else if (size < 40 + bgra.size())
            std::fprintf(stderr, "clipboard block of %u bytes, expected %u\n", unsigned(size),
                         unsigned(40 + bgra.size()));
        else if (std::memcmp(bytes, &expected, 40) != 0)
            std::fprintf(stderr, "clipboard header differs\n");
        else if (std::memcmp(bytes + 40, bgra.data(), bgra.size()) != 0)
            std::fprintf(stderr, "clipboard pixels differ\n");
        else
            status = 0;
        if (bytes)
            GlobalUnlock(data);
    } else {
        std::fprintf(stderr, "no CF_DIB on the clipboard\n");
    }
    CloseClipboard();
    if (status == 0)
        std::printf("clipboard round trip: %d bytes equal\n", int(40 + bgra.size()));
    return status;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const std::string command = argc > 1 ? argv[1] : "";
        if (command == "metrics" && argc == 2)
            return metrics();
        if (command == "capture" && argc == 7)
            return capture(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                           std::atoi(argv[5]), argv[6]);
        if (command == "clipboard" && argc == 4)
            return clipboard(std::atoi(argv[2]), std::atoi(argv[3]));
    } catch (const Win32Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: capture-driver metrics | capture X Y W H FILE | clipboard W H\n");
    return 2;
}
