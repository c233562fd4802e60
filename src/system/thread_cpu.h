// The CPU time a thread has used, read the way its system tells it: one
// source file for each kind of system, chosen by the build.
#pragma once

// CPU time the calling thread has used, in ms, as its system counts it.
double thread_cpu_ms();
