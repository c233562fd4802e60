#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include "failure.h"

namespace e2e {

namespace {

// NUL-terminated pointer arrays for exec, built before the fork.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (auto& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// What a child that could not start sends back before it exits.
struct StartFailure {
  int stage = 0;
  int error = 0;
};
constexpr std::array<const char*, 5> start_stages{"kill-with-parent", "redirect standard streams",
                                                  "keep descriptors", "change directory", "exec"};

// From here to the exec the forked child runs: only async-signal-safe calls.
bool redirect(int target, const char* path, int flags) {
  const int fd = ::open(path, flags | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool moved = ::dup2(fd, target) == target;  // the copy does not close on exec
  ::close(fd);
  return moved;
}

[[noreturn]] void report_and_exit(int report_fd, int stage) {
  const StartFailure failure{stage, errno};
  [[maybe_unused]] const auto written = ::write(report_fd, &failure, sizeof failure);
  ::_exit(127);
}

[[noreturn]] void become_child(const SpawnOptions& options, char* const* argv, char* const* envp,
                               int report_fd, pid_t parent) {
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) report_and_exit(report_fd, 0);
  const char* const out = options.stdout_file.empty() ? "/dev/null" : options.stdout_file.c_str();
  const char* const err = options.stderr_file.empty() ? "/dev/null" : options.stderr_file.c_str();
  if (!redirect(STDIN_FILENO, "/dev/null", O_RDONLY) ||
      !redirect(STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC) ||
      !redirect(STDERR_FILENO, err, O_WRONLY | O_CREAT | O_TRUNC)) {
    report_and_exit(report_fd, 1);
  }
  for (const int fd : options.inherited_descriptors) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0 || ::fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC) != 0) report_and_exit(report_fd, 2);
  }
  if (!options.working_directory.empty() && ::chdir(options.working_directory.c_str()) != 0) {
    report_and_exit(report_fd, 3);
  }
  ::execvpe(argv[0], argv, envp);
  report_and_exit(report_fd, 4);
}

ExitStatus status_from(int raw) {
  if (WIFSIGNALED(raw)) return {true, WTERMSIG(raw)};
  return {false, WEXITSTATUS(raw)};
}

}  // namespace

void Descriptor::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::array<int, 2> Pipe::open_ends() {
  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) fail_errno("pipe2");
  return ends;
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "mowlark-e2e-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) fail_errno("mkdtemp " + pattern);
  // The name a process started inside it would read back from getcwd.
  path_ = std::filesystem::canonical(pattern);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
  if (status.signalled) return out << "killed by signal " << status.value << " (" << strsignal(status.value) << ")";
  return out << "exit status " << status.value;
}

ChildProcess::ChildProcess(const SpawnOptions& options) {
  if (options.arguments.empty()) fail("ChildProcess: no program given");
  std::vector<std::string> arguments = options.arguments;
  std::vector<std::string> environment = options.environment;
  const std::vector<char*> argv = c_strings(arguments);
  const std::vector<char*> envp = c_strings(environment);
  Pipe report;
  const pid_t parent = ::getpid();

  pid_ = ::fork();
  if (pid_ < 0) fail_errno("fork");
  if (pid_ == 0) become_child(options, argv.data(), envp.data(), report.write_end.get(), parent);

  report.write_end.reset();
  StartFailure failure;
  ssize_t got = 0;
  do {
    got = ::read(report.read_end.get(), &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    wait_for_exit(5s);
    pid_ = -1;
    const auto stage = static_cast<std::size_t>(failure.stage);
    fail("cannot start " + options.arguments.front() + ": " +
         (stage < start_stages.size() ? start_stages[stage] : "?") + ": " + std::strerror(failure.error));
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ <= 0 || status_) return;
  ::kill(pid_, SIGKILL);
  int raw = 0;
  while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
  }
}

std::optional<ExitStatus> ChildProcess::wait_for_exit(Milliseconds timeout) {
  if (status_) return status_;
  const auto deadline = WaitClock::now() + timeout;
  for (;;) {
    int raw = 0;
    const pid_t done = ::waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      status_ = status_from(raw);
      return status_;
    }
    if (done < 0 && errno != EINTR) fail_errno("waitpid");
    if (WaitClock::now() >= deadline) return std::nullopt;
    sleep_for(5ms);
  }
}

void ChildProcess::stop(Milliseconds grace) {
  if (pid_ <= 0 || status_) return;
  ::kill(pid_, SIGTERM);
  if (wait_for_exit(grace)) return;
  ::kill(pid_, SIGKILL);
  wait_for_exit(10s);
}

std::vector<std::string> clean_environment(const std::optional<std::string>& display) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // With a display and no bus named, libdbus starts a bus of its own on that
  // display, which outlives the test, and what the game then does is the
  // machine's desktop packages' to say.
  if (display && bus == nullptr) fail("no session bus: run the tests in a session of their own (tests/session/run)");
  std::vector<std::string> environment;
  for (const char* name : {"PATH", "HOME", "DBUS_SESSION_BUS_ADDRESS", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                           "XDG_DATA_HOME", "XDG_STATE_HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
  }
  if (display) environment.push_back("DISPLAY=" + *display);
  return environment;
}

std::ostream& operator<<(std::ostream& out, const ToolRun& run) {
  return out << run.status << "\n--- its stdout ---\n" << run.output << "--- its stderr ---\n" << run.errors;
}

ToolRun run_tool(const std::vector<std::string>& arguments, const std::vector<std::string>& extra_environment,
                 Milliseconds timeout) {
  const TempDir output;
  auto environment = clean_environment(std::nullopt);
  environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
  ChildProcess tool(SpawnOptions{
      .arguments = arguments,
      .environment = std::move(environment),
      .working_directory = output.path(),
      .stdout_file = output.path() / "stdout",
      .stderr_file = output.path() / "stderr",
      .inherited_descriptors = {},
  });
  const auto status = tool.wait_for_exit(timeout);
  if (!status) fail(arguments.front() + " still running after " + std::to_string(timeout.count()) + " ms");
  return {*status, read_file(output.path() / "stdout"), read_file(output.path() / "stderr")};
}

}  // namespace e2e
