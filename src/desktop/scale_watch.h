#pragma once
// A window moved to a screen of another scale, or resized, may draw at
// another density: the game then takes the pictures for it before its next
// frame. Watched beside the game's own reading of the events, which it
// leaves as they are.
#include <SDL.h>

#include <utility>

class ScaleWatch {
 public:
  ScaleWatch() { SDL_AddEventWatch(&ScaleWatch::note, &changed_); }
  ~ScaleWatch() { SDL_DelEventWatch(&ScaleWatch::note, &changed_); }
  ScaleWatch(const ScaleWatch&) = delete;
  ScaleWatch& operator=(const ScaleWatch&) = delete;

  // True once after each such change.
  [[nodiscard]] bool changed() { return std::exchange(changed_, false); }

 private:
  static int note(void* changed, SDL_Event* event) {
    if (event->type == SDL_WINDOWEVENT && (event->window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                           event->window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED)) {
      *static_cast<bool*>(changed) = true;
    }
    return 1;
  }
  bool changed_ = false;
};
