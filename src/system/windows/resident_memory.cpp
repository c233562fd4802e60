#include "resident_memory.h"

// Tried and dropped: the working set keeps the pages of freed blocks, and
// grew by 6 MB over a soak under Wine with nothing leaked; the heap's own
// walk and the committed regions both miss the large blocks that pictures
// live in.
ResidentMemory resident_memory() {
  return {.bytes = 0,
          .unreadable_because = "Windows has no reading of resident memory that first hands back the pages of "
                                "freed blocks: its working set grows over a soak with nothing leaked"};
}
