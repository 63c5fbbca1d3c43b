/*
 * Holds the function table in use: systemApi's from first use, replaceable as a whole by setApi.
 */
#include "platform/win32api.h"

namespace zorbel::win32 {

namespace {

Api& current() {
    static Api inUse = systemApi();
    return inUse;
}

} // namespace

const Api& api() {
    return current();
}

Api setApi(const Api& replacement) {
    const Api previous = current();
    current() = replacement;
    return previous;
}

} // namespace zorbel::win32
