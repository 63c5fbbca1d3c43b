#pragma once

// Time limits of the tests, multiplied by ZORBEL_TIME_SCALE (scripts/test sets it for the
// sanitizer builds, whose code runs several times slower).

#include <QtGlobal>

namespace zorbel::testing {

inline int scaledMs(int ms) {
    bool ok = false;
    const int scale = qEnvironmentVariableIntValue("ZORBEL_TIME_SCALE", &ok);
    return ok && scale > 1 ? ms * scale : ms;
}

} // namespace zorbel::testing
