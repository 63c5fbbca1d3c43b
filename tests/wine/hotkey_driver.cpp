// Drives the capture-key code on the real Windows API (built with mingw-w64, run under Wine by
// wine_hotkey.sh). Standard C++ and the Windows API only.
//   hotkey-driver press       registers Ctrl+Shift+X, types it with SendInput, waits up to 5 s
//                             for its WM_HOTKEY, unregisters it and checks that it is free again
//   hotkey-driver hold FILE   registers Ctrl+Shift+X, writes FILE, keeps it until FILE is removed
//   hotkey-driver try         prints "registered" or "taken" for Ctrl+Shift+X
// Exits 0 on success, 1 with a message on stderr otherwise.

#include "platform/win32_hotkey.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>

using zorbel::HotkeyCombination;
using zorbel::win32::ThreadHotkey;

namespace {

constexpr int captureId = 0x5A01;
const HotkeyCombination ctrlShiftX{zorbel::hotkeyControl | zorbel::hotkeyShift, 'X'};

void key(WORD virtualKey, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof input);
}

int press() {
    ThreadHotkey hotkey(captureId);
    if (!hotkey.registerCombination(ctrlShiftX)) {
        std::fprintf(stderr, "RegisterHotKey refused Ctrl+Shift+X\n");
        return 1;
    }
    key(VK_CONTROL, false);
    key(VK_SHIFT, false);
    key('X', false);
    key('X', true);
    key(VK_SHIFT, true);
    key(VK_CONTROL, true);

    int presses = 0;
    const DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < 5000) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (hotkey.isPress(msg.message, std::uintptr_t(msg.wParam)))
                ++presses;
            else
                DispatchMessageW(&msg);
        }
        if (presses)
            break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    if (presses != 1) {
        std::fprintf(stderr, "expected one WM_HOTKEY, got %d\n", presses);
        return 1;
    }
    if (!hotkey.unregister()) {
        std::fprintf(stderr, "UnregisterHotKey failed\n");
        return 1;
    }
    // Free again: a registration under another id succeeds.
    if (!RegisterHotKey(nullptr, captureId + 1, MOD_CONTROL | MOD_SHIFT, 'X')) {
        std::fprintf(stderr, "Ctrl+Shift+X still held after UnregisterHotKey\n");
        return 1;
    }
    UnregisterHotKey(nullptr, captureId + 1);
    std::printf("WM_HOTKEY received once, unregistered\n");
    return 0;
}

int hold(const char* file) {
    ThreadHotkey hotkey(captureId);
    if (!hotkey.registerCombination(ctrlShiftX)) {
        std::fprintf(stderr, "RegisterHotKey refused Ctrl+Shift+X\n");
        return 1;
    }
    std::ofstream(file) << "held\n";
    for (int i = 0; i < 600 && std::ifstream(file).good(); ++i)
        Sleep(50);
    return 0; // ~ThreadHotkey unregisters
}

int tryRegister() {
    ThreadHotkey hotkey(captureId);
    std::printf("%s\n", hotkey.registerCombination(ctrlShiftX) ? "registered" : "taken");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "press") == 0)
        return press();
    if (argc == 3 && std::strcmp(argv[1], "hold") == 0)
        return hold(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "try") == 0)
        return tryRegister();
    std::fprintf(stderr, "usage: hotkey-driver press | hold FILE | try\n");
    return 2;
}
