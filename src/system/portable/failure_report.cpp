// Standard error alone: a game started from a terminal shows it there, and
// on Linux one started by the desktop has it kept in the session's journal.
#include <iostream>

#include "failure_report.h"

void report_failure(const std::string& line) { std::cerr << line << std::endl; }
