#pragma once

#include <cstdint>

// Every heap allocation of the bench process, counted where the C library hands memory out:
// malloc and its relatives are defined in this executable and forward to glibc's own, so the
// engine's containers, libstdc++ and Bullet (which allocates through malloc) all show up.
namespace bench {

struct HeapCounts {
  std::uint64_t allocations = 0;  // malloc, calloc, realloc and the aligned kinds
  std::int64_t liveBytes = 0;     // usable size of the blocks not yet freed
};

// False in a sanitizer build, whose allocator must stay in charge: nothing is counted there.
bool HeapCounting();
HeapCounts Heap();

}  // namespace bench
