// How the harness's own files fail: an exception that says what went wrong,
// for the test to report.
#pragma once

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace e2e {

[[noreturn]] inline void fail(const std::string& what) { throw std::runtime_error(what); }
[[noreturn]] inline void fail_errno(const std::string& what) { fail(what + ": " + std::strerror(errno)); }

}  // namespace e2e
