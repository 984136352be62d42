// Recycled small blocks for the transport library. A busy shard makes and drops a packet, a
// command and an acknowledgement for nearly every record it relays; taken from free lists of a
// few sizes, they cost a pointer swap instead of the general allocator's bin searches.
#pragma once
#include <cstddef>

namespace aranea::rooms::packet_pool {

// Hands the library these allocators. Call before any other use of the library in the
// process (what it allocated before would be freed through the wrong hands). False: the
// library refused them.
bool install();

// A block of at least `n` bytes (never null for n > 0 unless memory ran out).
void* allocate(std::size_t n);
// Back to its free list, or to the system once that list holds enough; null is ignored.
void release(void* p);

// Blocks waiting on this thread's free lists, all sizes.
std::size_t idle_blocks();

}  // namespace aranea::rooms::packet_pool
