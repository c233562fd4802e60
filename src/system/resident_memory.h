// How much of this process sits in memory, read the way its system tells it.
#pragma once

#include <string>

// What the process holds, in bytes, read so that one game compares with the
// next: the allocator first hands back the free pages it keeps for reuse,
// so that a busy stretch of play does not read as growth. A system with no
// such reading says why instead.
struct ResidentMemory {
  long bytes = 0;
  std::string unreadable_because;  // empty when `bytes` holds the reading
};
ResidentMemory resident_memory();
