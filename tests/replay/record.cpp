// The scripted player that makes the recorded games.
#include <array>

#include "random.h"
#include "replay.h"

namespace replay {

namespace {

constexpr int aim_slack = 6;  // the mower holds still within this of its target

class ScriptedPlayer {
 public:
  explicit ScriptedPlayer(const PlayerStyle& style) : style_(style), choices_(style.seed, 1) {}

  // The events for the frame about to be played, from the game as it is.
  std::vector<KeyEvent> decide(Game& game, std::int64_t frame) {
    events_.clear();
    frame_ = frame;
    if (arrow_key_down_ != SDLK_UNKNOWN) {
      emit(false, arrow_key_down_);
      arrow_key_down_ = SDLK_UNKNOWN;
    }
    steer(game);
    clear_arrows(game);
    return events_;
  }

 private:
  void emit(bool down, SDL_Keycode key) { events_.push_back({frame_, down, key}); }

  // Holds Left or Right towards the centre of the obstacle to hit.
  void steer(Game& game) {
    const auto target = obstacle_to_hit(game);
    const Rect& mower = game.mower->rect;
    const int centre = mower.x + mower.width / 2;
    int goal = centre;
    if (target) goal = target->rect.x + target->rect.width / 2;
    hold(SDLK_LEFT, left_held_, goal < centre - aim_slack);
    hold(SDLK_RIGHT, right_held_, goal > centre + aim_slack);
  }

  void hold(SDL_Keycode key, bool& held, bool wanted) {
    if (held != wanted) emit(wanted, key);
    held = wanted;
  }

  // The lowest obstacle still above the mower; while the stack is hoarded,
  // logs only (two arrows each), and nothing while it is full.
  std::shared_ptr<Enemy> obstacle_to_hit(Game& game) const {
    const bool hoarding = hoarding_at(frame_);
    if (hoarding && game.arrow_group.size() >= 14 && !released_once_) return nullptr;
    std::shared_ptr<Enemy> lowest;
    for (const auto& enemy : game.enemy_group.snapshot()) {
      if (enemy->rect.y + enemy->rect.height > game.mower->rect.y + game.mower->rect.height) continue;
      if (hoarding && enemy->folder != "log") continue;
      if (!lowest || enemy->rect.y > lowest->rect.y) lowest = enemy;
    }
    return lowest;
  }

  [[nodiscard]] bool hoarding_at(std::int64_t frame) const {
    return style_.hoard_from >= 0 && frame >= style_.hoard_from;
  }

  // Presses the key of the bottom arrow once it has landed and the player
  // has seen it, now and then a wrong one.
  void clear_arrows(Game& game) {
    const auto bottom = lowest_arrow(game.arrow_group);
    if (!bottom || bottom->rect.y < rules::floor || !wants_to_clear(game)) {
      seen_since_ = -1;
      return;
    }
    if (seen_since_ < 0) seen_since_ = frame_;
    if (frame_ - seen_since_ < style_.reaction_frames) return;
    Direction direction = bottom->direction;
    if (static_cast<int>(choices_.below(100)) < style_.wrong_key_percent) {
      const auto number = static_cast<std::uint32_t>(number_of(direction));
      direction = static_cast<Direction>(1 + static_cast<int>((number + choices_.below(3)) % 4));
    }
    arrow_key_down_ = key_of(direction);
    emit(true, arrow_key_down_);
    seen_since_ = -1;
  }

  // Hoarding, the stack is cleared to an even size so that logs bring it to
  // fourteen exactly; there it is left for a while, then two are cleared,
  // once, and after that none.
  bool wants_to_clear(Game& game) {
    if (!hoarding_at(frame_)) return true;
    const std::size_t size = game.arrow_group.size();
    if (released_once_) return false;
    if (size >= 14) {
      if (full_since_ < 0) full_since_ = frame_;
      if (frame_ - full_since_ < full_frames) return false;
      clear_to_ = 12;
    }
    if (clear_to_ > 0) {
      if (size > clear_to_) return true;
      released_once_ = true;
      return false;
    }
    return size % 2 == 1;
  }

  static constexpr std::int64_t full_frames = 40;

  PlayerStyle style_;
  Pcg32 choices_;
  std::int64_t frame_ = 0;
  std::vector<KeyEvent> events_;
  bool left_held_ = false;
  bool right_held_ = false;
  SDL_Keycode arrow_key_down_ = SDLK_UNKNOWN;
  std::int64_t seen_since_ = -1;
  std::int64_t full_since_ = -1;
  std::size_t clear_to_ = 0;
  bool released_once_ = false;
};

}  // namespace

Recording record(std::uint64_t game_seed, std::int64_t frames, const PlayerStyle& style) {
  Recording recording{game_seed, 0, {}};
  Playback playback(game_seed);
  ScriptedPlayer player(style);
  while (playback.frames_played() < frames && playback.game().run) {
    const auto events = player.decide(playback.game(), playback.frames_played());
    for (const auto& event : events) queue_key(event, playback.input());
    recording.events.insert(recording.events.end(), events.begin(), events.end());
    playback.frame();
  }
  recording.frames = playback.frames_played();
  return recording;
}

}  // namespace replay
