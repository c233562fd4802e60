// The input of every test front end: events queued by hand, which the game
// takes oldest first at its next event pass.
#pragma once

#include <SDL.h>

#include <deque>

#include "event_source.h"

class QueuedEvents final : public EventSource {
 public:
  bool take(SDL_Event& event) override {
    if (queued_.empty()) return false;
    event = queued_.front();
    queued_.pop_front();
    return true;
  }

  void push(const SDL_Event& event) { queued_.push_back(event); }
  // A key going down (SDL_KEYDOWN, `repeat` non-zero for the keyboard's
  // auto-repeat) or up (SDL_KEYUP).
  void key(Uint32 type, SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat;
    event.key.keysym.sym = key;
    push(event);
  }
  // The window's close request.
  void quit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    push(event);
  }

 private:
  std::deque<SDL_Event> queued_;
};
