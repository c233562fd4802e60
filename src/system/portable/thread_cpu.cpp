// Any other system: the standard library reads only the whole process's CPU
// time, which stands for the thread's: where the pacing runs, it is the one
// thread at work.
#include <ctime>

#include "thread_cpu.h"

double thread_cpu_ms() { return static_cast<double>(std::clock()) * 1e3 / CLOCKS_PER_SEC; }
