#include "platform/memory.h"

#include <cstdlib> // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zorbel {

void releaseKeptMemory() {
#if defined(__GLIBC__)
    // With another allocator linked in this reaches only the C library's own (unused) heap.
    malloc_trim(0);
#endif
}

} // namespace zorbel
