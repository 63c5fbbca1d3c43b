/*
 * Keeps the listener list shared by every WindowManager back-end. A back-end calls notifyMaximize
 * or notifyUnmaximize, and each listener still registered is told once. The pointers are not
 * owned, so a listener must remove itself before it is destroyed.
 */
#include "platform/window_manager.h"

#include <algorithm>

namespace zorbel {

void WindowManager::addListener(WindowListener* listener) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void WindowManager::removeListener(WindowListener* listener) {
    std::erase(listeners_, listener);
}

void WindowManager::notifyMaximize() {
    const auto snapshot = listeners_; // a listener may unregister while being told
    for (WindowListener* listener : snapshot)
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            listener->onWindowMaximize();
}

void WindowManager::notifyUnmaximize() {
    const auto snapshot = listeners_;
    for (WindowListener* listener : snapshot)
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            listener->onWindowUnmaximize();
}

} // namespace zorbel
