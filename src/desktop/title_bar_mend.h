#pragma once
// On Wayland the window's title bar is libdecor's. Debian 12's (0.1.1)
// draws it first at scale 1, before its surfaces have entered an output;
// once they enter one of scale 2 it draws it again into the buffer it has,
// still sized for scale 1, whenever the compositor has let go of that one:
// the bar then shows only its left half, cut through the caption, and no
// buttons, for good. A window of another width makes it take new buffers,
// at the scale it then knows: so after each such redraw, which libdecor
// follows by asking for the window to be drawn again (an exposure), the
// window is made a pixel wider and back before its next frame, which the
// compositor alone sees.
#include <SDL.h>

#include <string_view>
#include <utility>

class TitleBarMend {
 public:
  explicit TitleBarMend(SDL_Window* window) : window_(window) {
    const char* driver = SDL_GetCurrentVideoDriver();
    watching_ = driver != nullptr && std::string_view(driver) == "wayland";
    if (watching_) SDL_AddEventWatch(&TitleBarMend::note, &redrawn_);
  }
  ~TitleBarMend() {
    if (watching_) SDL_DelEventWatch(&TitleBarMend::note, &redrawn_);
  }
  TitleBarMend(const TitleBarMend&) = delete;
  TitleBarMend& operator=(const TitleBarMend&) = delete;

  // Between frames: mends the bar once after each redraw of it.
  void mend() {
    if (!std::exchange(redrawn_, false)) return;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    SDL_SetWindowMaximumSize(window_, width + 1, height);
    SDL_SetWindowSize(window_, width + 1, height);
    SDL_SetWindowSize(window_, width, height);
    SDL_SetWindowMaximumSize(window_, width, height);
  }

 private:
  static int note(void* redrawn, SDL_Event* event) {
    if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_EXPOSED) {
      *static_cast<bool*>(redrawn) = true;
    }
    return 1;
  }
  SDL_Window* window_;
  bool watching_ = false;
  bool redrawn_ = false;
};
