#include "scale_watch.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <iterator>
#include <utility>

namespace {

SDL_Event window_event(SDL_WindowEventID id) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = static_cast<Uint8>(id);
  return event;
}

}  // namespace

// A resize, or a move to a screen of another scale, is noted once; the
// window's other events and the keys are not. Every event stays queued for
// the game to read.
TEST(ScaleWatch, NotesAResizeOrAnotherScreenOnceAndLeavesEveryEventForTheGame) {
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  ScaleWatch watch;
  EXPECT_FALSE(watch.changed());
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_LEFT;
  const std::pair<SDL_Event, bool> cases[] = {
      {window_event(SDL_WINDOWEVENT_SIZE_CHANGED), true},
      {window_event(SDL_WINDOWEVENT_DISPLAY_CHANGED), true},
      {window_event(SDL_WINDOWEVENT_MOVED), false},
      {window_event(SDL_WINDOWEVENT_FOCUS_GAINED), false},
      {key, false},
  };
  for (auto [event, noted] : cases) {
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    EXPECT_EQ(watch.changed(), noted) << "window event " << int{event.window.event} << ", type " << event.type;
    EXPECT_FALSE(watch.changed()) << "noted more than once";
  }
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), static_cast<int>(std::size(cases)));
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}
