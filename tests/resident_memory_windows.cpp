#include "resident_memory.h"

#include <malloc.h>
#include <windows.h>
#include <psapi.h>

// The working set is what Windows keeps of the process in memory.
long resident_bytes() {
  _heapmin();
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) == 0) return -1;
  return static_cast<long>(counters.WorkingSetSize);
}
