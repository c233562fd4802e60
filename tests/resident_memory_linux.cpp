#include "resident_memory.h"

#include <malloc.h>
#include <unistd.h>

#include <fstream>

long resident_bytes() {
  malloc_trim(0);
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}
