// Reading the game's window and playing the game through it: what a grab
// shows (the logs and ents, the mower, the score, GAME OVER, the strip) and
// a bot that steers and clears arrows with the keyboard, as a player would.
// Nothing here looks inside the game: only its window and its standard output.
#pragma once

#include <chrono>
#include <climits>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game_process.h"
#include "image.h"
#include "x_client.h"

namespace e2e {

// The game's window, as the game draws it. These figures are the rules' own,
// written apart from the game's code as the tests' oracle, not copies of it.
inline constexpr Size game_window{600, 750};
inline constexpr int strip_width = 85;          // the grey strip, x 0..84
inline constexpr Rgb strip_grey{50, 50, 50};
inline constexpr int field_top = 80;            // below the score
inline constexpr int mower_top = 605;           // its top edge while it steers (615 when it goes straight)
inline constexpr int mower_leftmost = 95;       // the centre of its box at either bound
inline constexpr int mower_rightmost = 535;
inline constexpr int fall_step = 5;             // what an obstacle falls, and the mower moves, in a frame

// A log or an ent on the field, found by the colours of its bark and crown:
// what a player tells from the picture, which may be unsure yet.
struct Obstacle {
  enum class Kind { log, ent, unsure };

  Box seen;                   // the bark and crown pixels that show
  Kind kind = Kind::unsure;   // unsure: too little of it shows yet
  [[nodiscard]] int centre_x() const { return seen.x + seen.width / 2; }
  // The bottom edge of its box: the bark stops a few pixels above it.
  [[nodiscard]] int bottom() const { return seen.y + seen.height + (kind == Kind::log ? 8 : 4); }
  // How far from the mower's centre its own may be for the two boxes to meet.
  [[nodiscard]] int reach() const { return kind == Kind::log ? 85 : 75; }
  // The arrows a hit drops into the stack (an unsure one counts as an ent).
  [[nodiscard]] int arrows() const { return kind == Kind::log ? 2 : 4; }
};

// The obstacles right of the strip and below the score, lowest first.
std::vector<Obstacle> find_obstacles(const Image& frame);
// The centre x of the mower's red body, when it shows.
std::optional<int> find_mower(const Image& frame);
// Black text across the middle of the window: GAME OVER.
bool shows_game_over(const Image& frame);
// The grass: green above all, as every stripe and tuft of it is.
bool is_lawn(Rgb c);
// Where, in a screenshot of a desktop, the game's frame is: its strip's grey
// (the rows with a run of it, from their left end: a stray grey pixel of the
// pointer's is no run), to the lawn's rightmost pixels.
std::optional<Box> find_game_frame(const Image& shot);
// The strip below the score is nothing but its grey: no arrow in it.
bool strip_is_empty(const Image& frame);
// The pixels of the arrows' golden yellow in the strip, from `top` down: some 600 an arrow.
int arrow_pixels(const Image& frame, int top = 0);

// Reads "Score: N" at the top of the window, by drawing each candidate in
// the game's own font and comparing it with the grab.
class ScoreReader {
 public:
  explicit ScoreReader(const std::filesystem::path& font_file = build_directory() / "Assets" / "OpenSans-Bold.ttf");
  ~ScoreReader();
  ScoreReader(const ScoreReader&) = delete;
  ScoreReader& operator=(const ScoreReader&) = delete;

  // The score the frame shows, from `lowest` to `highest`; nothing when the
  // text is hidden (an obstacle passing over it) or no candidate is clearly best.
  std::optional<int> read(const Image& frame, int lowest, int highest);

 private:
  struct Text {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;
  };
  // The shares of the candidate's decisive pixels the frame disagrees with:
  // over the whole text, and over the number alone.
  struct Mismatch {
    double whole = 1.0;
    double number = 1.0;
  };
  const Text& text_of(int score);
  [[nodiscard]] Mismatch mismatch(const Image& frame, const Text& text) const;

  struct FontCloser {
    void operator()(void* font) const;
  };
  std::unique_ptr<void, FontCloser> font_;
  int prefix_width_ = 0;  // of "Score: "
  std::map<int, Text> texts_;
};

// What the bot aims for while it plays.
struct Plan {
  // No hit may take the stack past this: arrows are cleared before the
  // obstacle arrives (when `make_room`), or it is dodged.
  int max_stack = INT_MAX;
  bool make_room = true;
  // Arrows are cleared whenever the stack holds more than this.
  int keep_at_most = INT_MAX;
  // False: keep clear of every obstacle instead of running them over.
  bool hit = true;
};

// Plays the real game through its window: each step grabs the window, reads
// it, holds Left or Right to bring the mower under the lowest obstacle it
// can reach, and presses A, S, D or W when an arrow is to be cleared. The
// stack is worked out from the score shown (each point is a log, two an ent,
// or one a cleared arrow) and the arrows it has cleared itself:
// stack = 1 + 2 * score - 3 * cleared. It copes with any frame rate, as it
// measures everything in pixels and reacts to what it sees.
class Bot {
 public:
  using Clock = std::chrono::steady_clock;

  // Takes a first look at once.
  Bot(XClient& x, WindowId window, GameProcess& game);
  ~Bot();  // lets go of the steering keys
  Bot(const Bot&) = delete;
  Bot& operator=(const Bot&) = delete;

  // One look at the window and what follows from it.
  void step(const Plan& plan);
  // Steps until `done` holds (true) or `timeout` passes or the game ends (false).
  bool play(const Plan& plan, const std::function<bool(const Bot&)>& done, Milliseconds timeout);
  // Presses one of "a", "s", "d", "w" (the arrow keys of the stack) and steps
  // until the game prints its line: the direction of the bottom arrow. Nothing
  // when no line comes within `timeout`. It is up to the caller whether the
  // stack is empty.
  std::optional<int> press(const std::string& key, const Plan& plan, Milliseconds timeout);
  // Releases Left and Right.
  void let_go();

  [[nodiscard]] bool stack_known() const;  // the last look showed the score, with every clear in it
  [[nodiscard]] int stack() const { return 1 + 2 * score_ - 3 * cleared_; }
  [[nodiscard]] int score() const { return score_; }
  [[nodiscard]] int cleared() const { return cleared_; }
  [[nodiscard]] const std::vector<int>& printed() const { return printed_; }  // the directions, in order
  [[nodiscard]] const Image& frame() const { return *frame_; }
  [[nodiscard]] const std::vector<Obstacle>& obstacles() const { return obstacles_; }
  [[nodiscard]] std::optional<int> mower() const { return mower_; }
  [[nodiscard]] bool game_over_shown() const { return game_over_; }
  // Whether the last grab showed a frame unlike the one before, and when one last did.
  [[nodiscard]] bool new_frame() const { return new_frame_; }
  [[nodiscard]] Clock::time_point last_new_frame() const { return last_new_frame_; }
  [[nodiscard]] bool game_ended() { return game_.wait_for_exit(0ms).has_value(); }
  // The score, the stack and the arrows cleared, and what the last steps
  // saw and did, for a failure message.
  [[nodiscard]] std::string summary() const;

 private:
  struct Press {
    std::string key;
    int direction = 0;
    std::size_t line = 0;  // the index its line will have on standard output
    Clock::time_point sent;
    int score_before = 0;  // read from a frame shown before the press
  };

  void look();
  void take_printed_lines();
  void watch(const Plan& plan);  // a step that presses no key of the stack
  void steer(const Plan& plan);
  void tend_stack(const Plan& plan);
  void send(const std::string& key);
  void hold(int direction);  // -1 Left, 0 neither, 1 Right
  void note(const std::string& event);  // for the history of recent steps
  [[nodiscard]] const Obstacle* target() const;
  [[nodiscard]] bool may_hit(const Obstacle& obstacle, const Plan& plan) const;

  XClient& x_;
  WindowId window_;
  GameProcess& game_;
  ScoreReader reader_;

  std::optional<Image> frame_;
  std::vector<Obstacle> obstacles_;
  std::vector<Obstacle> previous_obstacles_;
  std::optional<int> mower_;
  bool game_over_ = false;
  bool new_frame_ = false;
  Clock::time_point last_new_frame_ = Clock::now();

  int score_ = 0;
  int score_floor_ = 0;   // what the score shown must reach to hold every clear
  bool score_fresh_ = true;
  int cleared_ = 0;
  std::vector<int> printed_;
  std::size_t lines_taken_ = 2;  // the two working-directory lines come first
  std::optional<Press> pending_;
  std::optional<int> bottom_direction_;  // of the bottom arrow, once a press has told it
  int held_ = 0;
  std::deque<std::string> history_;
};

}  // namespace e2e
