#include "resident_memory.h"

#include <malloc.h>
#include <unistd.h>

#include <fstream>

ResidentMemory resident_memory() {
  malloc_trim(0);
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return {.bytes = resident * sysconf(_SC_PAGESIZE), .unreadable_because = {}};
}
