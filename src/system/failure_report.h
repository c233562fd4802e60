// How the desktop game tells of a failure to start: one source file for each
// kind of system, chosen by the build.
#pragma once

#include <string>

// Writes `line` to standard error. On Windows, where a window program
// started from Explorer has no standard error at all, the line is also shown
// in a message box when the stream goes nowhere, and this returns once the
// player has closed it.
void report_failure(const std::string& line);
