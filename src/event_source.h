// Where the game's events come from: handed to it, as its clock and its
// random source are, so that a test, the replay or a benchmark gives the game
// its input directly and the front ends give it the media layer's queue.
#pragma once

#include <SDL.h>

class EventSource {
 public:
  virtual ~EventSource() = default;
  // Takes the oldest event not taken yet into `event`; false when none is
  // left.
  virtual bool take(SDL_Event& event) = 0;
};

// The media layer's queue, which the windowing system fills: the front
// ends'.
class SdlEventQueue final : public EventSource {
 public:
  bool take(SDL_Event& event) override { return SDL_PollEvent(&event) != 0; }
};
