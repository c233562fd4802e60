#include "wayland_desktops.h"

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <utility>

#include "failure.h"

namespace e2e {

namespace {

std::string screen_for(int scale, Size size) {
  return std::to_string(size.width * scale) + "x" + std::to_string(size.height * scale) + "x24";
}

constexpr const char* weston_socket = "wayland-test";

// The PNG a compositor's screenshot tool (`tool`, run on the desktop of
// `wayland`'s XDG_RUNTIME_DIR and WAYLAND_DISPLAY) writes into the folder it
// runs in.
Image wayland_screenshot(const std::vector<std::string>& tool, const std::vector<std::string>& wayland) {
  const TempDir place;
  auto environment = clean_environment(std::nullopt);
  environment.insert(environment.end(), wayland.begin(), wayland.end());
  ChildProcess shooter(SpawnOptions{.arguments = tool,
                                    .environment = std::move(environment),
                                    .working_directory = place.path(),
                                    .stdout_file = {},
                                    .stderr_file = place.path() / "stderr",
                                    .inherited_descriptors = {}});
  const auto status = shooter.wait_for_exit(20s);
  if (!status || !status->exited_with(0)) fail(tool[0] + " failed: " + read_file(place.path() / "stderr"));
  for (const auto& entry : std::filesystem::directory_iterator(place.path())) {
    if (entry.path().extension() == ".png") return Image::load_png(entry.path());
  }
  fail(tool[0] + " wrote no picture");
}

}  // namespace

WestonServer::WestonServer(int scale, Size size, Milliseconds start_timeout)
    : x_({.screen = screen_for(scale, size), .start_timeout = start_timeout}) {
  std::filesystem::permissions(runtime_.path(), std::filesystem::perms::owner_all);
  const auto config = runtime_.path() / "weston.ini";
  std::ofstream(config) << "[core]\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\nbackground-color=0xff"
                        << std::hex << std::setfill('0') << std::setw(2) << int{background.r} << std::setw(2)
                        << int{background.g} << std::setw(2) << int{background.b} << "\n";
  auto environment = clean_environment(x_.display());
  environment.push_back("XDG_RUNTIME_DIR=" + runtime_.path().string());
  // --debug lets weston-screenshooter take its pictures.
  process_.emplace(SpawnOptions{
      .arguments = {"weston", "--backend=x11-backend.so", "--use-pixman", "--scale=" + std::to_string(scale),
                    "--width=" + std::to_string(size.width), "--height=" + std::to_string(size.height),
                    std::string("--socket=") + weston_socket, "--config=" + config.string(), "--debug"},
      .environment = std::move(environment),
      .working_directory = runtime_.path(),
      .stdout_file = runtime_.path() / "weston.log",
      .stderr_file = runtime_.path() / "weston.err",
      .inherited_descriptors = {},
  });
  // Ready once its shell has drawn the desktop behind the windows.
  const auto deadline = WaitClock::now() + start_timeout;
  for (;;) {
    if (process_->wait_for_exit(0ms)) fail("weston ended at its start: " + read_file(runtime_.path() / "weston.log"));
    if (std::filesystem::exists(runtime_.path() / weston_socket)) {
      try {
        const Image shot = screenshot();
        if (shot.at(shot.width() - 1, shot.height() - 1) == background) return;
      } catch (const std::exception&) {
        // not serving screenshots yet
      }
    }
    if (WaitClock::now() >= deadline) {
      fail("weston showed no desktop within " + std::to_string(start_timeout.count()) +
           " ms: " + read_file(runtime_.path() / "weston.log"));
    }
    sleep_for(100ms);
  }
}

WestonServer::~WestonServer() {
  if (process_) process_->stop(5s);
}

std::vector<std::string> WestonServer::environment() const {
  return {"XDG_RUNTIME_DIR=" + runtime_.path().string(), std::string("WAYLAND_DISPLAY=") + weston_socket};
}

Image WestonServer::screenshot() { return wayland_screenshot({"weston-screenshooter"}, environment()); }

SwayServer::SwayServer(double scale, Size size, Milliseconds start_timeout) {
  std::filesystem::permissions(runtime_.path(), std::filesystem::perms::owner_all);
  const auto config = runtime_.path() / "sway.config";
  std::ofstream(config) << "output HEADLESS-1 resolution " << size.width << "x" << size.height << " scale " << scale
                        << "\nxwayland disable\nfor_window [title=\".*\"] floating enable\n"
                        << "default_border none\ndefault_floating_border none\n";
  auto environment = clean_environment(std::nullopt);
  environment.insert(environment.end(), {"XDG_RUNTIME_DIR=" + runtime_.path().string(), "WLR_BACKENDS=headless",
                                         "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"});
  const auto log = runtime_.path() / "sway.log";
  process_.emplace(SpawnOptions{.arguments = {"sway", "--config", config.string()},
                                .environment = std::move(environment),
                                .working_directory = runtime_.path(),
                                .stdout_file = log,
                                .stderr_file = log,
                                .inherited_descriptors = {}});
  // Ready once it listens and shows its output, whole.
  const auto deadline = WaitClock::now() + start_timeout;
  std::string not_yet = "no socket";
  for (;;) {
    if (process_->wait_for_exit(0ms)) {
      const std::string said = read_file(log);
      if (said.find("refusing to start") != std::string::npos) throw DesktopRefused("sway: " + said);
      fail("sway ended at its start: " + said);
    }
    for (const auto& entry : std::filesystem::directory_iterator(runtime_.path())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("wayland-") && entry.is_socket()) socket_ = name;
    }
    if (!socket_.empty()) {
      try {
        const Image shot = screenshot();
        if (shot.width() == size.width && shot.height() == size.height) return;
        not_yet = "a screenshot of " + std::to_string(shot.width()) + " x " + std::to_string(shot.height());
      } catch (const std::exception& error) {
        not_yet = error.what();  // not serving screenshots yet
      }
    }
    if (WaitClock::now() >= deadline) {
      fail("sway showed no desktop within " + std::to_string(start_timeout.count()) + " ms (" + not_yet +
           "): " + read_file(log));
    }
    sleep_for(100ms);
  }
}

SwayServer::~SwayServer() {
  if (process_) process_->stop(5s);
}

std::vector<std::string> SwayServer::environment() const {
  return {"XDG_RUNTIME_DIR=" + runtime_.path().string(), "WAYLAND_DISPLAY=" + socket_};
}

Image SwayServer::screenshot() { return wayland_screenshot({"grim", "shot.png"}, environment()); }

void SwayServer::set_scale(double scale) {
  std::string control;
  for (const auto& entry : std::filesystem::directory_iterator(runtime_.path())) {
    if (entry.path().filename().string().starts_with("sway-ipc.")) control = entry.path().string();
  }
  std::ostringstream value;
  value << scale;
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"output", "HEADLESS-1", "scale", value.str()},
        std::vector<std::string>{"[title=\".*\"]", "move", "position", "center"}}) {
    std::vector<std::string> arguments{"swaymsg"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    const ToolRun run = run_tool(arguments, {"SWAYSOCK=" + control});
    if (!run.status.exited_with(0)) {
      std::ostringstream said;
      said << run;
      fail("swaymsg could not set the scale: " + said.str());
    }
  }
}

}  // namespace e2e
