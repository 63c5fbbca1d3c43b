#include "platform/memory.h"

#include <cstdlib> // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__GNUC__)
// Present when the executable links mimalloc (see memory_setup.cpp), null otherwise.
extern "C" void mi_collect(bool force) __attribute__((weak));
#endif

namespace zorbel {

void releaseKeptMemory() {
#if defined(__GNUC__)
    if (mi_collect) {
        mi_collect(true);
        return;
    }
#endif
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace zorbel
