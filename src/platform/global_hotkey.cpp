#include "platform/global_hotkey.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QMetaObject>

namespace zorbel {

// The codes of hotkey_keys.cpp are the toolkit's.
static_assert(Qt::Key_F1 == 0x01000030 && Qt::Key_Insert == 0x01000006 &&
              Qt::Key_Delete == 0x01000007 && Qt::Key_Print == 0x01000009 &&
              Qt::Key_Home == 0x01000010 && Qt::Key_End == 0x01000011 &&
              Qt::Key_PageUp == 0x01000016 && Qt::Key_PageDown == 0x01000017 &&
              Qt::Key_Space == 0x20 && Qt::Key_A == 'A' && Qt::Key_0 == '0');

std::optional<HotkeyCombination> hotkeyCombinationFrom(const QKeyCombination& combination,
                                                       HotkeyResult* why) {
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    auto fail = [why](HotkeyResult reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return fail(HotkeyResult::needsModifier);
    if ((modifiers & Qt::KeypadModifier) || !findHotkeyKey(combination.key()))
        return fail(HotkeyResult::unsupportedKey);
    HotkeyCombination result;
    result.key = combination.key();
    if (modifiers & Qt::ShiftModifier)
        result.modifiers |= hotkeyShift;
    if (modifiers & Qt::ControlModifier)
        result.modifiers |= hotkeyControl;
    if (modifiers & Qt::AltModifier)
        result.modifiers |= hotkeyAlt;
    if (modifiers & Qt::MetaModifier)
        result.modifiers |= hotkeyMeta;
    return result;
}

QString hotkeyText(const QKeyCombination& combination) {
    return QKeySequence(combination).toString(QKeySequence::PortableText);
}

std::optional<QKeyCombination> hotkeyFromText(const QString& text) {
    const QKeySequence sequence =
        QKeySequence::fromString(text.trimmed(), QKeySequence::PortableText);
    if (sequence.isEmpty() || sequence[0].key() == Qt::Key_unknown)
        return std::nullopt;
    return sequence[0];
}

HotkeyResult GlobalHotkey::setCombination(const QKeyCombination& combination) {
    if (!available())
        return HotkeyResult::unavailable;
    HotkeyResult why = HotkeyResult::registered;
    const std::optional<HotkeyCombination> wanted = hotkeyCombinationFrom(combination, &why);
    if (!wanted)
        return why;
    if (current_ && *current_ == combination)
        return HotkeyResult::registered;
    const std::optional<QKeyCombination> previous = current_;
    clear();
    if (grab(*wanted)) {
        current_ = combination;
        return HotkeyResult::registered;
    }
    // Ours a moment ago, so taking it back succeeds unless another program was quicker.
    if (previous && grab(*hotkeyCombinationFrom(*previous)))
        current_ = previous;
    return HotkeyResult::taken;
}

void GlobalHotkey::clear() {
    if (current_)
        release();
    current_.reset();
}

void GlobalHotkey::notifyPressed() {
    QMetaObject::invokeMethod(this, &GlobalHotkey::pressed, Qt::QueuedConnection);
}

#ifdef _WIN32
std::unique_ptr<GlobalHotkey> makeWindowsGlobalHotkey();
#endif
#ifdef ZORBEL_HAVE_XCB
std::unique_ptr<GlobalHotkey> makeX11GlobalHotkey();
#endif

namespace {

// Wayland and other sessions: nothing can be registered.
class UnavailableGlobalHotkey final : public GlobalHotkey {
public:
    bool available() const override { return false; }

protected:
    bool grab(const HotkeyCombination&) override { return false; }
    void release() override {}
};

} // namespace

std::unique_ptr<GlobalHotkey> makeSystemGlobalHotkey() {
#ifdef _WIN32
    return makeWindowsGlobalHotkey();
#else
#ifdef ZORBEL_HAVE_XCB
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        if (std::unique_ptr<GlobalHotkey> x11 = makeX11GlobalHotkey())
            return x11;
#endif
    return std::make_unique<UnavailableGlobalHotkey>();
#endif
}

} // namespace zorbel
