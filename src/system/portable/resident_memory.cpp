#include "resident_memory.h"

// Any other system: no reading the soak could compare from one game to the
// next.
ResidentMemory resident_memory() {
  return {.bytes = 0, .unreadable_because = "this system has no reading of resident memory the game knows"};
}
