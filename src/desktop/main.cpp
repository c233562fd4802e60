// Start-up, the frame loop and shutdown.
#include <SDL.h>

#include <iostream>
#include <random>
#include <string>

#include "desktop_scale.h"
#include "desktop_screen.h"
#include "failure_report.h"
#include "game.h"
#include "scale_watch.h"
#include "startup.h"
#include "title_bar_mend.h"
#include "windowing_choice.h"

namespace {

int play() {
  enter_executable_directory();

  const auto requested = requested_video_drivers();
  choose_video_drivers(requested);
  const MediaLayer media;
  require_a_display(requested);
  SystemClock time;
  EngineRandom random(std::random_device{}());
  SdlEventQueue events;

  const WindowPtr window = open_window(SDL_WINDOW_ALLOW_HIGHDPI, desktop_scale());
  const DesktopScreen screen(window.get());

  Game game(screen.renderer(), time, random, events, std::cout);
  ScaleWatch scale;
  TitleBarMend title_bar(window.get());
  while (game.run) {
    title_bar.mend();
    if (scale.changed()) screen.follow_window(game);
    const auto shown = game.frames_presented;
    game.frame();
    if (game.frames_presented != shown) screen.show();
  }
  return 0;
}

}  // namespace

int main() {
  try {
    return play();
  } catch (const std::exception& error) {
    report_failure(std::string("mowlark: ") + error.what());
    return 1;
  }
}
