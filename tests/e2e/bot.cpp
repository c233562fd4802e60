#include "bot.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <sstream>
#include <stdexcept>

#include "direction.h"
#include "pixel_statistics.h"
#include "waiting.h"

namespace e2e {

namespace {

// The colours the grass never has (checked against every pixel of the
// field picture): the brown of bark, on logs and on the ents' trunks, and
// the dark blue-green of an ent's crown.
bool is_bark(Rgb c) {
  const int r = c.r;
  const int g = c.g;
  const int b = c.b;
  return r >= 70 && r <= 210 && r - g >= 25 && r - g <= 80 && g - b >= 12 && g - b <= 70;
}
bool is_crown(Rgb c) {
  const int r = c.r;
  const int g = c.g;
  const int b = c.b;
  return g >= r + 40 && b >= r && g >= b + 30;
}
// The red of the mower's body.
bool is_mower_red(Rgb c) { return c.r >= 150 && c.r >= c.g + 100 && c.r >= c.b + 100; }

// Obstacles are looked for right of the arrows (64 pixels wide, at x 0):
// a log released at x 50 overlaps the strip a little.
constexpr int obstacle_left = 64;

// The bot presses the game's own arrow keys: X names a letter's key by the
// letter, as SDL's keycode of it is.
int key_direction(const std::string& key) {
  const auto direction = key.size() == 1 ? direction_of_key(static_cast<SDL_Keycode>(key[0])) : std::nullopt;
  if (!direction) throw std::invalid_argument("not a key of the stack: " + key);
  return number_of(*direction);
}
std::string key_name_of(int direction) { return {static_cast<char>(::key_of(static_cast<Direction>(direction)))}; }

}  // namespace

std::vector<Obstacle> find_obstacles(const Image& frame) {
  // Pixels of bark or crown are counted in cells of 8 x 8; the cells with a
  // few of them are joined into pieces, and each big enough piece is an obstacle.
  constexpr int cell = 8;
  const int right = std::min(frame.width(), game_window.width);
  const int bottom = std::min(frame.height(), game_window.height);
  const int columns = (right - obstacle_left + cell - 1) / cell;
  const int rows = (bottom - field_top + cell - 1) / cell;
  if (columns <= 0 || rows <= 0) return {};
  struct Cell {
    int bark = 0;
    int crown = 0;
    int min_x = INT_MAX;
    int min_y = INT_MAX;
    int max_x = -1;
    int max_y = -1;
  };
  std::vector<Cell> cells(static_cast<std::size_t>(columns * rows));
  const auto at = [&](int column, int row) -> Cell& { return cells[static_cast<std::size_t>(row * columns + column)]; };
  for (int y = field_top; y < bottom; ++y) {
    for (int x = obstacle_left; x < right; ++x) {
      const Rgb c = frame.at(x, y);
      const bool bark = is_bark(c);
      const bool crown = !bark && is_crown(c);
      if (!bark && !crown) continue;
      Cell& here = at((x - obstacle_left) / cell, (y - field_top) / cell);
      (bark ? here.bark : here.crown) += 1;
      here.min_x = std::min(here.min_x, x);
      here.max_x = std::max(here.max_x, x);
      here.min_y = std::min(here.min_y, y);
      here.max_y = std::max(here.max_y, y);
    }
  }
  const auto occupied = [&](int column, int row) {
    const Cell& c = at(column, row);
    return c.bark + c.crown >= 4;
  };
  std::vector<bool> visited(cells.size(), false);
  std::vector<Obstacle> found;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const auto index = static_cast<std::size_t>(row * columns + column);
      if (visited[index] || !occupied(column, row)) continue;
      Cell piece;
      std::deque<std::pair<int, int>> queue{{column, row}};
      visited[index] = true;
      while (!queue.empty()) {
        const auto [cx, cy] = queue.front();
        queue.pop_front();
        const Cell& c = at(cx, cy);
        piece.bark += c.bark;
        piece.crown += c.crown;
        piece.min_x = std::min(piece.min_x, c.min_x);
        piece.max_x = std::max(piece.max_x, c.max_x);
        piece.min_y = std::min(piece.min_y, c.min_y);
        piece.max_y = std::max(piece.max_y, c.max_y);
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = cx + dx;
            const int ny = cy + dy;
            if (nx < 0 || ny < 0 || nx >= columns || ny >= rows) continue;
            const auto next = static_cast<std::size_t>(ny * columns + nx);
            if (visited[next] || !occupied(nx, ny)) continue;
            visited[next] = true;
            queue.emplace_back(nx, ny);
          }
        }
      }
      if (piece.bark + piece.crown < 100) continue;  // a speck: a mower's brown detail, say
      Obstacle obstacle;
      obstacle.seen = {piece.min_x, piece.min_y, piece.max_x - piece.min_x + 1, piece.max_y - piece.min_y + 1};
      // A log's bark is 88 pixels wide; an ent's trunk and arms 70, under a crown.
      if (piece.crown >= 40) {
        obstacle.kind = Obstacle::Kind::ent;
      } else if (obstacle.seen.width >= 76) {
        obstacle.kind = Obstacle::Kind::log;
      }
      found.push_back(obstacle);
    }
  }
  std::ranges::sort(found, [](const Obstacle& a, const Obstacle& b) {
    return a.seen.y + a.seen.height > b.seen.y + b.seen.height;
  });
  return found;
}

std::optional<int> find_mower(const Image& frame) {
  const Box rows{strip_width, 560, game_window.width - strip_width, game_window.height - 560};
  const PixelSpread red = spread_of(frame, rows, is_mower_red);
  if (red.count < 300) return std::nullopt;
  return static_cast<int>(red.mean_x + 0.5);
}

bool shows_game_over(const Image& frame) {
  // The words are 50-point black letters centred on (300, 375); only the
  // outlines of obstacles are near black elsewhere, and they are greyer.
  const Box middle{100, 330, 400, 90};
  const PixelSpread black = spread_of(frame, middle, [](Rgb c) { return std::max({c.r, c.g, c.b}) <= 20; });
  return black.count >= 1000 && black.bounds.width >= 200;
}

bool is_lawn(Rgb c) { return c.g > c.r + 20 && c.g > c.b + 40; }

std::optional<Box> find_game_frame(const Image& shot) {
  constexpr int run = 16;
  std::optional<int> left;
  std::optional<int> top;
  int bottom = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0, length = 0; x < shot.width(); ++x) {
      length = shot.at(x, y) == strip_grey ? length + 1 : 0;
      if (length == run) {
        left = std::min(left.value_or(x), x - run + 1);
        top = top.value_or(y);
        bottom = y;
        break;
      }
    }
  }
  if (!left) return std::nullopt;
  const PixelSpread lawn = spread_of(shot, {*left, *top, shot.width() - *left, bottom - *top + 1}, is_lawn);
  if (lawn.count == 0) return std::nullopt;
  return Box{*left, *top, lawn.bounds.x + lawn.bounds.width - *left, bottom - *top + 1};
}

bool strip_is_empty(const Image& frame) {
  const Box strip{0, field_top, strip_width, frame.height() - field_top};
  return spread_of(frame, strip, [](Rgb c) { return c != strip_grey; }).count == 0;
}

int arrow_pixels(const Image& frame, int top) {
  const Box strip{0, top, strip_width, frame.height() - top};
  return spread_of(frame, strip, [](Rgb c) { return c.r >= 200 && c.g >= 120 && c.g <= 230 && c.b <= 110; }).count;
}

void ScoreReader::FontCloser::operator()(void* font) const {
  TTF_CloseFont(static_cast<TTF_Font*>(font));
  TTF_Quit();
}

ScoreReader::ScoreReader(const std::filesystem::path& font_file) {
  if (TTF_Init() != 0) throw std::runtime_error(std::string("TTF_Init: ") + TTF_GetError());
  TTF_Font* font = TTF_OpenFont(font_file.c_str(), 30);  // the game's score size
  if (font == nullptr) {
    const std::string error = TTF_GetError();
    TTF_Quit();
    throw std::runtime_error("cannot open " + font_file.string() + ": " + error);
  }
  font_.reset(font);
  int height = 0;
  if (TTF_SizeUTF8(font, "Score: ", &prefix_width_, &height) != 0) {
    throw std::runtime_error(std::string("TTF_SizeUTF8: ") + TTF_GetError());
  }
}

ScoreReader::~ScoreReader() = default;

const ScoreReader::Text& ScoreReader::text_of(int score) {
  if (const auto found = texts_.find(score); found != texts_.end()) return found->second;
  const std::string words = "Score: " + std::to_string(score);
  const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> drawn(
      TTF_RenderUTF8_Blended(static_cast<TTF_Font*>(font_.get()), words.c_str(), SDL_Color{255, 255, 255, 255}),
      &SDL_FreeSurface);
  if (!drawn) throw std::runtime_error(std::string("TTF_RenderUTF8_Blended: ") + TTF_GetError());
  const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> pixels(
      SDL_ConvertSurfaceFormat(drawn.get(), SDL_PIXELFORMAT_ARGB8888, 0), &SDL_FreeSurface);
  if (!pixels) throw std::runtime_error(std::string("SDL_ConvertSurfaceFormat: ") + SDL_GetError());
  Text text{pixels->w, pixels->h, std::vector<std::uint8_t>(static_cast<std::size_t>(pixels->w * pixels->h))};
  for (int y = 0; y < pixels->h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(pixels->pixels) +
                                                               y * pixels->pitch);
    for (int x = 0; x < pixels->w; ++x) {
      text.alpha[static_cast<std::size_t>(y * pixels->w + x)] = static_cast<std::uint8_t>(row[x] >> 24);
    }
  }
  return texts_.emplace(score, std::move(text)).first->second;
}

ScoreReader::Mismatch ScoreReader::mismatch(const Image& frame, const Text& text) const {
  // Placed as the game places it: centred on (300, 37).
  const int left = game_window.width / 2 - text.width / 2;
  const int top = static_cast<int>(game_window.height * 0.05) - text.height / 2;
  // A band beside the words must stay unlit too, so that a shorter number
  // does not pass for a longer one.
  constexpr int margin = 12;
  constexpr int solid = 230;  // of 255: the glyph covers the pixel
  constexpr int clear = 40;
  // The number is told apart by its own pixels, "Score: " being the same for all.
  const int number_from = prefix_width_ - 2;
  int decisive = 0;
  int wrong = 0;
  int number_decisive = 0;
  int number_wrong = 0;
  for (int y = 0; y < text.height; ++y) {
    const int fy = top + y;
    if (fy < 0 || fy >= frame.height()) continue;
    for (int x = -margin; x < text.width + margin; ++x) {
      const int fx = left + x;
      if (fx < 0 || fx >= frame.width()) continue;
      const int alpha = x >= 0 && x < text.width ? text.alpha[static_cast<std::size_t>(y * text.width + x)] : 0;
      const Rgb c = frame.at(fx, fy);
      const bool lit = std::min({c.r, c.g, c.b}) >= 215;
      const bool counts = alpha >= solid;
      const bool off = (counts && !lit) || (alpha <= clear && lit);
      decisive += counts ? 1 : 0;
      wrong += off ? 1 : 0;
      if (x >= number_from) {
        number_decisive += counts ? 1 : 0;
        number_wrong += off ? 1 : 0;
      }
    }
  }
  const auto share = [](int part, int whole) { return whole == 0 ? 1.0 : static_cast<double>(part) / whole; };
  return {share(wrong, decisive), share(number_wrong, number_decisive)};
}

std::optional<int> ScoreReader::read(const Image& frame, int lowest, int highest) {
  Mismatch best{2.0, 2.0};
  double second = 2.0;
  int best_score = -1;
  for (int score = std::max(lowest, 0); score <= highest; ++score) {
    const Mismatch off = mismatch(frame, text_of(score));
    if (off.number < best.number) {
      second = best.number;
      best = off;
      best_score = score;
    } else if (off.number < second) {
      second = off.number;
    }
  }
  // Daisies in the grass behind the words cost a few pixels; a wrong number
  // or an obstacle over the words costs a great many.
  if (best_score < 0 || best.whole > 0.08 || best.number > 0.1 || second < best.number + 0.15) return std::nullopt;
  return best_score;
}

Bot::Bot(XClient& x, WindowId window, GameProcess& game) : x_(x), window_(window), game_(game) { look(); }

Bot::~Bot() {
  try {
    let_go();
  } catch (const std::exception&) {
    // the X server went first: nothing is held any more
  }
}

std::string Bot::summary() const {
  std::string text = "score " + std::to_string(score_) + (stack_known() ? "" : " (unsure)") + ", " +
                     std::to_string(stack()) + " arrows in the stack, " + std::to_string(cleared_) + " cleared, " +
                     std::to_string(printed_.size()) + " lines printed; the last steps:";
  for (const std::string& line : history_) text += "\n  " + line;
  return text;
}

void Bot::note(const std::string& event) {
  constexpr std::size_t kept = 40;
  if (!history_.empty() && history_.back() == event) return;
  history_.push_back(event);
  while (history_.size() > kept) history_.pop_front();
}

bool Bot::stack_known() const { return score_fresh_ && !pending_ && score_ >= score_floor_; }

void Bot::look() {
  Image grab = x_.grab(window_);
  const auto now = Clock::now();
  new_frame_ = !frame_ || !(grab == *frame_);
  if (new_frame_) last_new_frame_ = now;
  previous_obstacles_ = std::move(obstacles_);
  obstacles_ = find_obstacles(grab);
  mower_ = find_mower(grab);
  game_over_ = shows_game_over(grab);
  // An obstacle that was on its way and is gone now may have been run over:
  // the stack is not known again until the score shows.
  for (const Obstacle& before : previous_obstacles_) {
    if (before.bottom() > mower_top + 4) continue;  // it had got past the mower
    const int before_bottom = before.seen.y + before.seen.height;
    const bool still_there = std::ranges::any_of(obstacles_, [&](const Obstacle& now_seen) {
      return std::abs(now_seen.centre_x() - before.centre_x()) <= 16 &&
             now_seen.seen.y + now_seen.seen.height >= before_bottom - 3;
    });
    if (!still_there) score_fresh_ = false;
  }
  if (const auto read = reader_.read(grab, score_, score_ + 12); read && *read >= score_floor_) {
    score_ = *read;
    score_fresh_ = true;
  }
  frame_ = std::move(grab);
  if (new_frame_) {
    std::ostringstream seen;
    seen << "score " << score_ << (score_fresh_ ? "" : "?") << " stack " << stack() << (stack_known() ? "" : "?")
         << " mower " << (mower_ ? std::to_string(*mower_) : "-") << (game_over_ ? " GAME OVER" : "") << ":";
    for (const Obstacle& obstacle : obstacles_) {
      const char* kind = obstacle.kind == Obstacle::Kind::log ? "log" : obstacle.kind == Obstacle::Kind::ent ? "ent" : "?";
      seen << ' ' << kind << '@' << obstacle.centre_x() << ',' << obstacle.bottom();
    }
    note(seen.str());
  }
}

void Bot::take_printed_lines() {
  const auto lines = game_.output_lines();
  while (lines_taken_ < lines.size()) {
    const std::string& line = lines[lines_taken_++];
    const int direction = line.size() == 1 && line[0] >= '1' && line[0] <= '4' ? line[0] - '0' : 0;
    printed_.push_back(direction);
    note("printed " + line);
    if (!pending_) continue;
    if (direction == pending_->direction) {
      ++cleared_;
      score_floor_ = std::max(score_floor_, pending_->score_before + 1);
      bottom_direction_.reset();
    } else {
      bottom_direction_ = direction;
    }
    pending_.reset();
  }
  if (pending_ && Clock::now() - pending_->sent > 5s) pending_.reset();  // the stack was empty after all
}

void Bot::send(const std::string& key) {
  note("pressed " + key);
  pending_ = Press{key, key_direction(key), lines_taken_, Clock::now(), score_};
  x_.tap(key, 0ms);
}

void Bot::hold(int direction) {
  if (direction == held_) return;
  if (held_ < 0) x_.release("Left");
  if (held_ > 0) x_.release("Right");
  held_ = 0;
  if (direction < 0) x_.press("Left");
  if (direction > 0) x_.press("Right");
  held_ = direction;
  note(direction < 0 ? "holds Left" : direction > 0 ? "holds Right" : "lets go");
}

void Bot::let_go() { hold(0); }

const Obstacle* Bot::target() const {
  const Obstacle* lowest = nullptr;
  for (const Obstacle& obstacle : obstacles_) {
    if (obstacle.bottom() > mower_top + 4) continue;  // past the mower's top edge: it got away
    if (lowest == nullptr) lowest = &obstacle;
    if (!mower_) return lowest;
    // The mower moves sideways as fast as obstacles fall.
    const int travel = std::max(0, std::abs(obstacle.centre_x() - *mower_) - (obstacle.reach() - 15));
    if (travel <= mower_top - obstacle.bottom() - 10) return &obstacle;
  }
  return lowest;
}

bool Bot::may_hit(const Obstacle& obstacle, const Plan& plan) const {
  if (plan.max_stack == INT_MAX) return true;
  return stack_known() && stack() + obstacle.arrows() <= plan.max_stack;
}

void Bot::steer(const Plan& plan) {
  if (!mower_) {
    hold(0);
    return;
  }
  const int at = *mower_;
  // The place beside `obstacle`, on the side with room, where it misses the mower.
  const auto beside = [&](const Obstacle& obstacle) {
    const int clearance = obstacle.reach() + 40;
    const int left = obstacle.centre_x() - clearance;
    const int right = obstacle.centre_x() + clearance;
    const bool left_fits = left >= mower_leftmost;
    const bool right_fits = right <= mower_rightmost;
    if (left_fits && (!right_fits || at <= obstacle.centre_x())) return left;
    if (right_fits) return right;
    return at <= obstacle.centre_x() ? mower_leftmost : mower_rightmost;
  };
  // Out of the way of the lowest obstacle that could still meet the mower.
  const auto dodge = [&]() -> std::optional<int> {
    for (const Obstacle& obstacle : obstacles_) {
      const bool coming = obstacle.bottom() <= mower_top + 200 && obstacle.bottom() >= mower_top - 300;
      if (coming && std::abs(obstacle.centre_x() - at) < obstacle.reach() + 40) return beside(obstacle);
    }
    return std::nullopt;
  };
  std::optional<int> aim;
  const Obstacle* chosen = plan.hit ? target() : nullptr;
  if (chosen == nullptr) {
    aim = dodge();
  } else {
    const int lead = mower_top - chosen->bottom();
    // While it is far, arrows may yet be cleared to make room for it.
    if (!may_hit(*chosen, plan) && !(plan.make_room && lead > 130)) {
      aim = dodge();
    } else if (lead <= 150) {
      // Close: anywhere well under it will do, and the less the mower moves
      // now the less it overshoots (it moves many pixels between two looks
      // when the game runs fast).
      if (std::abs(chosen->centre_x() - at) <= chosen->reach() - 40) {
        hold(0);
        return;
      }
      aim = chosen->centre_x();
    } else {
      // Still far: lean towards the one after it, to be nearer that one next.
      const Obstacle* after = nullptr;
      for (const Obstacle& other : obstacles_) {
        if (&other != chosen && other.bottom() < chosen->bottom()) {
          after = &other;
          break;
        }
      }
      const int slack = chosen->reach() - 45;
      const int wanted = after != nullptr ? after->centre_x() : chosen->centre_x();
      aim = std::clamp(wanted, chosen->centre_x() - slack, chosen->centre_x() + slack);
    }
  }
  if (!aim) {
    hold(0);
    return;
  }
  const int wanted = std::clamp(*aim, mower_leftmost, mower_rightmost);
  hold(wanted > at + 6 ? 1 : wanted < at - 6 ? -1 : 0);
}

void Bot::tend_stack(const Plan& plan) {
  if (pending_ || !stack_known() || !mower_) return;
  const int arrows = stack();
  if (arrows <= 0) return;
  bool clear = arrows > plan.keep_at_most;
  if (plan.hit && plan.make_room && plan.max_stack != INT_MAX) {
    if (const Obstacle* chosen = target()) {
      // Wait to see what it is, unless it is getting near.
      const bool sure = chosen->kind != Obstacle::Kind::unsure || chosen->bottom() >= mower_top - 250;
      if (sure && arrows + chosen->arrows() > plan.max_stack) clear = true;
    }
  }
  if (!clear) return;
  // Not while something may hit the mower: the score would change under the clear.
  const int at = *mower_;
  const bool busy = std::ranges::any_of(obstacles_, [&](const Obstacle& obstacle) {
    return obstacle.bottom() >= mower_top - 90 && obstacle.bottom() <= mower_top + 110 &&
           std::abs(obstacle.centre_x() - at) < obstacle.reach() + 50;
  });
  if (busy) return;
  send(bottom_direction_ ? key_name_of(*bottom_direction_) : "a");
}

void Bot::watch(const Plan& plan) {
  look();
  take_printed_lines();
  steer(plan);
}

void Bot::step(const Plan& plan) {
  watch(plan);
  tend_stack(plan);
  sleep_for(3ms);
}

bool Bot::play(const Plan& plan, const std::function<bool(const Bot&)>& done, Milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (game_ended()) return false;
    try {
      step(plan);
    } catch (const std::exception& error) {
      // The window goes a moment before the process.
      if (game_.wait_for_exit(2s)) {
        note(std::string("the game ended: ") + error.what());
        return false;
      }
      throw;
    }
    if (done(*this)) return true;
    if (Clock::now() >= deadline) return false;
  }
}

std::optional<int> Bot::press(const std::string& key, const Plan& plan, Milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (pending_ && Clock::now() < deadline) watch(plan);
  take_printed_lines();
  const std::size_t before = printed_.size();
  send(key);
  while (printed_.size() == before && Clock::now() < deadline) {
    sleep_for(3ms);
    watch(plan);
  }
  pending_.reset();
  if (printed_.size() == before) return std::nullopt;
  return printed_[before];
}

}  // namespace e2e
