#include "platform/memory.h"

#include <cstdlib> // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zorbel {

void keepLargeBlocksForReuse() {
#if defined(__GLIBC__)
    // Blocks up to 128 MiB come from the heap instead of fresh mappings, and up to 64 MiB of
    // free heap is kept before it is trimmed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

void releaseKeptMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace zorbel
