#pragma once

#include "platform/hotkey_keys.h"

#include <QKeyCombination>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace zorbel {

// What became of a request to register a combination.
enum class HotkeyResult {
    registered,
    taken,          // another program holds it (or the system refused it)
    needsModifier,  // without Ctrl, Alt or Meta it would take a key from every program
    unsupportedKey, // not one of findHotkeyKey's keys
    unavailable,    // this session offers no global keys (Wayland, other systems)
};

// The system-neutral form of a combination, or none when it lacks Ctrl/Alt/Meta or its key
// cannot be used (`why` then says which).
std::optional<HotkeyCombination> hotkeyCombinationFrom(const QKeyCombination& combination,
                                                       HotkeyResult* why = nullptr);
// "Ctrl+Shift+X": the form shown to the user and kept in the settings store.
QString hotkeyText(const QKeyCombination& combination);
// The first combination of a text in that form; none when it does not parse.
std::optional<QKeyCombination> hotkeyFromText(const QString& text);

// One key combination that reaches the program from anywhere while it runs, also when its
// window is minimised or another program has the focus. One combination at a time; pressed()
// is emitted from the event loop, never from inside the native event handling.
class GlobalHotkey : public QObject {
    Q_OBJECT
public:
    ~GlobalHotkey() override = default;

    // False where the session offers no global keys.
    virtual bool available() const = 0;

    // Registers `combination` in place of the current one. When it is refused, the current
    // one is registered again and stays what combination() returns.
    HotkeyResult setCombination(const QKeyCombination& combination);
    // Unregisters the current combination (at exit).
    void clear();
    // The registered combination, if any.
    std::optional<QKeyCombination> combination() const { return current_; }

Q_SIGNALS:
    void pressed();

protected:
    // The back-end's registration; false when the system refuses it.
    virtual bool grab(const HotkeyCombination& combination) = 0;
    virtual void release() = 0;
    // Emits pressed() once control is back in the event loop.
    void notifyPressed();

private:
    std::optional<QKeyCombination> current_;
};

// The back-end for this session: the X11 key grab, the Windows hot key, or one that is not
// available. Call after the application object exists.
std::unique_ptr<GlobalHotkey> makeSystemGlobalHotkey();

} // namespace zorbel
