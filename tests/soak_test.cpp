// Long runs of the game under random play, checking its rules after every
// frame. A failure names its seed; MOWLARK_SOAK_SEED replays it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>

#include "resident_memory.h"
#include "support.h"

namespace {

// AddressSanitizer keeps freed memory in quarantine, so resident memory says
// nothing there; its leak checker watches the same thing at exit instead.
#ifdef __SANITIZE_ADDRESS__
constexpr bool memory_is_measured = false;
#else
constexpr bool memory_is_measured = true;
#endif

std::uint64_t soak_seed() {
  if (const char* chosen = std::getenv("MOWLARK_SOAK_SEED")) return std::strtoull(chosen, nullptr, 10);
  return std::random_device{}();
}

// A game played by a random player: keys go down and up at random, and a
// game the arrow stack ends is followed by a fresh one.
class Soak {
 public:
  Soak(int canvas_width, int canvas_height, std::uint64_t seed)
      : canvas_(canvas_width, canvas_height), random_(seed), player_(seed + 1) {
    start_game();
  }

  // Memory is compared between fresh games, which hold the same pictures;
  // the first is started after 10,000 frames, once everything has warmed up.
  void run(long frames) {
    long baseline = 0;
    for (long frame = 1; frame <= frames; ++frame) {
      press_keys_at_random();
      const std::int64_t score_before = game_->score_value;
      clock_.advance(1);  // the work of a frame; the clock itself never sleeps
      game_->frame();
      // The soak has no use for the record of waits, and a record that grew
      // with every frame would count against the game's memory.
      clock_.sleeps.clear();
      ASSERT_NO_FATAL_FAILURE(check_rules(score_before)) << "frame " << frame;
      if (!game_->run) {
        ++games_ended;
        start_game();
        if (baseline != 0) {
          ASSERT_NO_FATAL_FAILURE(check_memory(baseline)) << "frame " << frame;
        }
      }
      if (frame == 10'000 && memory_is_measured) {
        start_game();
        const ResidentMemory reading = resident_memory();
        baseline = reading.bytes;
        memory_not_compared_because = reading.unreadable_because;
      }
    }
    start_game();
    if (baseline != 0) check_memory(baseline);
  }

  long games_ended = 0;
  std::int64_t best_score = 0;
  std::string memory_not_compared_because;

 private:
  static void check_memory(long baseline) {
    ASSERT_LE(std::abs(resident_memory().bytes - baseline), 1L << 20) << "resident memory moved";
  }

  void start_game() {
    game_.reset();
    events_ = {};
    game_.emplace(canvas_.renderer(), clock_, random_, events_, out_);
    watched_.clear();
  }

  void press_keys_at_random() {
    static constexpr SDL_Keycode keys[] = {SDLK_LEFT, SDLK_RIGHT, SDLK_a, SDLK_s, SDLK_w, SDLK_d};
    std::uniform_int_distribution<int> pick(0, 39);
    const int roll = pick(player_);
    if (roll < 6) events_.key(SDL_KEYDOWN, keys[roll]);
    if (roll >= 6 && roll < 12) events_.key(SDL_KEYUP, keys[roll - 6]);
  }

  void check_rules(std::int64_t score_before) {
    Game& game = *game_;
    ASSERT_GE(game.score_value, score_before) << "the score never falls";
    best_score = std::max(best_score, game.score_value);
    ASSERT_EQ(game.fps, 60 + 10 * score_before) << "set from the score at the top of the frame";
    // A game that goes on holds at most 14 arrows. The hits of one frame can
    // lift the stack well past 15 at once; that frame ends the game.
    if (game.arrow_group.size() > 14) {
      ASSERT_FALSE(game.run) << "a stack past 14 ends the game";
    }
    for (const auto& arrow : game.arrow_group.snapshot()) {
      ASSERT_EQ(arrow->rect.x, 0);
      ASSERT_TRUE(arrow->velocity == 0 || arrow->velocity == 5 || arrow->velocity == 15) << arrow->velocity;
      watched_.push_back(arrow);
    }
    for (const auto& enemy : game.enemy_group.snapshot()) {
      ASSERT_TRUE(enemy->folder == "log" || enemy->folder == "ent") << enemy->folder;
      watched_.push_back(enemy);
    }
    // Nothing outlives its groups once its turn is over.
    std::erase_if(watched_, [](const std::weak_ptr<Sprite>& sprite) { return sprite.expired(); });
    for (const auto& sprite : watched_) ASSERT_TRUE(sprite.lock()->alive()) << "a killed sprite is still held";
    if (out_.tellp() > 1 << 16) out_.str("");
  }

  Canvas canvas_;
  FakeClock clock_;
  EngineRandom random_;
  QueuedEvents events_;
  std::mt19937_64 player_;
  std::ostringstream out_;
  std::optional<Game> game_;
  std::vector<std::weak_ptr<Sprite>> watched_;
};

// The rules were checked all the same; only the memory was not.
void report_memory_not_compared(const Soak& soak) {
  if (soak.memory_not_compared_because.empty()) return;
  std::cout << "resident memory not compared: " << soak.memory_not_compared_because << std::endl;
  testing::Test::RecordProperty("memory_not_compared", soak.memory_not_compared_because);
}

TEST(Soak, MillionFramesOfRandomPlayKeepEveryRule) {
  const std::uint64_t seed = soak_seed();
  SCOPED_TRACE("MOWLARK_SOAK_SEED=" + std::to_string(seed));
  Soak soak(16, 16, seed);  // a small target keeps every draw call but few pixels
  soak.run(1'000'000);
  RecordProperty("games_ended", std::to_string(soak.games_ended));
  RecordProperty("best_score", std::to_string(soak.best_score));
  report_memory_not_compared(soak);
  EXPECT_GT(soak.best_score, 0) << "the random player scored at least once";
}

TEST(Soak, HundredThousandDrawnFramesKeepEveryRule) {
  const std::uint64_t seed = soak_seed();
  SCOPED_TRACE("MOWLARK_SOAK_SEED=" + std::to_string(seed));
  Soak soak(Game::WIDTH, Game::HEIGHT, seed);
  soak.run(100'000);
  report_memory_not_compared(soak);
}

}  // namespace
