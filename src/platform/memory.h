#pragma once

namespace zorbel {

// Lets the allocator keep large freed blocks for reuse. Image work allocates and frees blocks of
// tens of megabytes per image; handing each back to the system and faulting fresh pages in for
// the next one costs about a quarter of a compression batch's time. Call once at start-up,
// before any thread starts. Does nothing where the C library has no such setting.
void keepLargeBlocksForReuse();

// Returns the memory kept for reuse to the system, e.g. when a batch has ended.
void releaseKeptMemory();

} // namespace zorbel
