// A recorded game played back: a seed and the keys pressed, frame by frame,
// played on the game module with SDL's software renderer into a picture in
// memory and a clock that moves only when the game waits, so that no real
// time passes. What each frame shows is written as one line: the game's
// lines, a digest of its state and, every few frames, digests of its pixels.
// A test-only front end: the shipped game reads no recording.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <iosfwd>
#include <sstream>
#include <string>
#include <vector>

#include "fake_clock.h"
#include "game.h"
#include "queued_events.h"

namespace replay {

// One key going down or up before a frame's events are read.
struct KeyEvent {
  std::int64_t frame = 0;
  bool down = true;
  SDL_Keycode key = SDLK_UNKNOWN;
};

// A recorded game: the random source's seed, how many frames were played
// and every key event, in frame order.
struct Recording {
  std::uint64_t seed = 0;
  std::int64_t frames = 0;
  std::vector<KeyEvent> events;
};

// Queues a key event for the game's next event pass.
void queue_key(const KeyEvent& event, QueuedEvents& input);

// Hands a recording's key events to the game frame by frame.
class KeyFeed {
 public:
  explicit KeyFeed(const std::vector<KeyEvent>& events) : events_(events) {}
  // Queues the events of `frame`; frames are asked for in order.
  void queue_due(std::int64_t frame, QueuedEvents& input);

 private:
  const std::vector<KeyEvent>& events_;
  std::size_t next_ = 0;
};

// Reads a recording's text ("seed N", "frames N", then "FRAME down|up KEY"
// a line, with SDL's key names); a line it cannot read throws a GameError.
Recording parse_recording(const std::string& text);
std::string format_recording(const Recording& recording);

// Pixel digests are written on every frame that is a multiple of this, over
// a grid of tiles so that a difference says where it is.
inline constexpr std::int64_t pixel_every = 16;
inline constexpr int tile_columns = 3;
inline constexpr int tile_rows = 5;

// The game on its picture in memory, stepped one frame at a time; at a
// density above 1 the picture has that many pixels to each logical one, and
// the game draws its denser art into it.
class Playback {
 public:
  explicit Playback(std::uint64_t seed, int density = 1);
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

  // Plays one frame, its key events already queued, and returns its line.
  std::string frame();
  [[nodiscard]] QueuedEvents& input() { return input_; }
  [[nodiscard]] std::int64_t frames_played() const { return played_; }
  [[nodiscard]] Game& game() { return game_; }
  // The sprites of one group as the line's digest of it reads them.
  [[nodiscard]] std::string group_detail(const std::string& group) const;
  // The group's sprites as they were a frame earlier.
  [[nodiscard]] std::string previous_group_detail(const std::string& group) const;
  [[nodiscard]] SDL_Surface* picture() const { return picture_.get(); }

 private:
  SurfacePtr picture_;
  RendererPtr screen_;
  FakeClock clock_;
  EngineRandom random_;
  QueuedEvents input_;
  std::ostringstream lines_;
  Game game_;
  std::int64_t played_ = 0;
  // The mower's, the obstacles' and the arrows' sprites, now and a frame ago.
  std::vector<std::string> detail_;
  std::vector<std::string> previous_detail_;
};

// Plays a whole recording, handing each frame's line to `each` (which
// returns false to stop early). Returns the frames played.
template <typename Each>
std::int64_t play(const Recording& recording, Playback& playback, Each each) {
  KeyFeed keys(recording.events);
  while (playback.frames_played() < recording.frames && playback.game().run) {
    keys.queue_due(playback.frames_played(), playback.input());
    if (!each(playback.frame())) break;
  }
  return playback.frames_played();
}

// Where two frame lines first differ, in words: which of the lines, the
// score, the frame rate, a group of sprites or a tile of pixels; empty when
// they agree.
std::vector<std::string> differences(const std::string& recorded, const std::string& replayed);

// Replays `recording` and compares every frame with `expected` (the lines of
// an earlier replay); writes what differs at the first frame that does, and
// returns whether all agreed. At a density above 1 the pixels are other
// pixels, and only the game's state is compared: the rules see no density.
bool check(const Recording& recording, const std::string& expected, std::ostream& report, int density = 1);

// A scripted player, for making recordings: it steers towards the lowest
// obstacle still above the mower and clears the stack's bottom arrow, now
// and then with a wrong key. As `hoard`, from frame `hoard_from` on it lets
// the stack fill to fourteen arrows, clears two of them again once, and then
// lets it overflow.
struct PlayerStyle {
  std::uint64_t seed = 1;       // the player's own choices
  int reaction_frames = 6;      // between noticing the bottom arrow and its key
  int wrong_key_percent = 8;
  std::int64_t hoard_from = -1;  // never, when negative
};

Recording record(std::uint64_t game_seed, std::int64_t frames, const PlayerStyle& style);

}  // namespace replay
