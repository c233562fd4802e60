#include "game.h"

#include <algorithm>
#include <limits>
#include <ostream>
#include <utility>

namespace {

using Score = std::int64_t;
constexpr Score score_max = std::numeric_limits<Score>::max();
constexpr Score score_min = std::numeric_limits<Score>::min();

// The score has no ceiling, so everything computed from it saturates
// instead of wrapping.
Score saturating_add(Score a, Score b) {
  Score sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? score_max : score_min;
  return sum;
}
Score saturating_mul(Score a, Score b) {
  Score product = 0;
  if (__builtin_mul_overflow(a, b, &product)) return (a < 0) != (b < 0) ? score_min : score_max;
  return product;
}

constexpr int strip_width = 85;
constexpr int score_font_size = 30;
constexpr int game_over_font_size = 50;
constexpr SDL_Color strip_colour{50, 50, 50, 255};
constexpr SDL_Color score_colour{255, 255, 255, 255};
constexpr SDL_Color game_over_colour{0, 0, 0, 255};

template <typename T>
void draw_then_update(const SpriteGroup<T>& group, SDL_Renderer* screen) {
  group.draw(screen);
  group.update();
}

}  // namespace

void draw_field(SDL_Renderer* renderer, const Image& field, int scroll) {
  // The strip drawn next covers the field's left edge, so the field is drawn
  // right of it only: the frame shows the same pixels, none drawn twice.
  const Rect field_part{strip_width, 0, field.width() - strip_width, field.height()};
  const SDL_Rect field_pixels = field.pixels_under(field_part);
  const SDL_Rect field_place{strip_width, scroll, field_part.width, field_part.height};
  if (SDL_RenderCopy(renderer, field.texture(renderer), &field_pixels, &field_place) != 0) {
    fail_with_sdl_error("SDL_RenderCopy");
  }
}

std::shared_ptr<Arrow> lowest_arrow(const SpriteGroup<Arrow>& arrows) {
  std::shared_ptr<Arrow> lowest;
  for (const auto& arrow : arrows.snapshot()) {
    if (!lowest || arrow->rect.y > lowest->rect.y) lowest = arrow;
  }
  return lowest;
}

std::vector<std::string> Game::art_files() {
  std::vector<std::string> files{field_file, font_file};
  const auto add_frames = [&files](const std::string& folder, int count) {
    for (int number = 0; number < count; ++number) files.push_back(frame_file(folder, number));
  };
  add_frames(Player::frames_folder, Player::frame_count);
  for (const auto& kind : obstacle_kinds) add_frames(kind.folder, kind.image_length);
  add_frames(Arrow::frames_folder, Arrow::frame_count);
  return files;
}

Game::Game(SDL_Renderer* target, Clock& time_source, Random& random_source, EventSource& event_source,
           std::ostream& diagnostics, Uint32 picture_format)
    : Game(target, time_source, random_source, event_source, diagnostics, ArtDoor(target, picture_format)) {}

Game::Game(SDL_Renderer* target, Clock& time_source, Random& random_source, EventSource& event_source,
           std::ostream& diagnostics, ArtDoor door)
    : screen(target),
      time(time_source),
      random(random_source),
      events(event_source),
      out(diagnostics),
      clock(time),
      art(std::move(door)) {
  load_art();
  mower = std::make_shared<Player>(WIDTH / 2, rules::mower_start_centre_y, art);
  mower_group.add(mower);
  // The first arrow is the stack's alone: once cleared, nothing holds it.
  const auto goal = std::make_shared<Arrow>(rules::stack_left, rules::goal_top, random_direction(), art);
  arrow_group.add(goal);
}

void Game::take_art_for_scale() { take_art(ArtDoor(screen, art.format())); }

void Game::take_art_at_density(int wanted) {
  if (picture_set_there(art.folder(), wanted) == 0) return;
  take_art(ArtDoor::at_density(screen, wanted, art.format(), art.folder()));
}

void Game::take_art(ArtDoor door) {
  if (door.density() == art.density()) return;
  art = std::move(door);
  reload_art();
}

void Game::reload_art() {
  score_label_ = {};
  game_over_label_ = {};
  load_art();
  for (const auto& sprite : every_sprite()) sprite->reload_frames(art);
}

void Game::load_art() {
  bg = art.picture(field_file);
  font = art.font(font_file, score_font_size);
  font2 = art.font(font_file, game_over_font_size);
  strip_ = art.plain(strip_width, HEIGHT, strip_colour);
}

std::vector<std::shared_ptr<Sprite>> Game::every_sprite() const {
  std::vector<std::shared_ptr<Sprite>> sprites;
  const auto add = [&sprites](const auto& group) {
    for (const auto& sprite : group.snapshot()) sprites.push_back(sprite);
  };
  add(mower_group);
  add(arrow_group);
  add(enemy_group);
  return sprites;
}

void Game::frame() {
  set_frame_rate();
  draw_field_and_score();
  draw_then_update(mower_group, screen);
  draw_then_update(arrow_group, screen);
  draw_then_update(enemy_group, screen);
  spawn_step();
  obstacle_pass();
  event_pass();
  if (overflow_check()) return;  // the game has ended: this frame is never shown
  clock.tick(fps);
  present();
}

// Every point makes the game faster.
void Game::set_frame_rate() {
  fps = saturating_add(rules::base_fps, saturating_mul(rules::fps_per_point, score_value));
}

void Game::draw_field_and_score() {
  draw_field(screen, bg, field_scroll);
  scroll_field();
  TurnedImage(strip_, 0).draw(screen, 0, 0);
  show_score();
}

// The picture's lower half repeats its upper half, so the jump back after
// drawing offset 0 does not show.
void Game::scroll_field() {
  field_scroll += scroll_speed;
  if (field_scroll > 0) field_scroll = -HEIGHT;
}

void Game::show_score() {
  score_label_.draw(screen, font, "Score: " + std::to_string(score_value), score_colour, WIDTH / 2,
                    static_cast<int>(HEIGHT * 0.05));
}

void Game::game_over() {
  game_over_label_.draw(screen, font2, "GAME OVER", game_over_colour, WIDTH / 2, HEIGHT / 2);
}

std::int64_t Game::release_interval() const {
  return saturating_add(rules::release_interval_ms, saturating_mul(-rules::release_interval_cut_per_point, score_value));
}

void Game::spawn_step() {
  // The roll is made every frame, whether or not anything is released.
  difficulty = saturating_mul(score_value, random.between(rules::roll_draw_low, rules::roll_draw_high));
  const auto now = static_cast<std::int64_t>(time.ticks());
  if (now - now_time <= release_interval()) return;
  // A roll no kind takes (exactly 300) releases nothing and leaves the time
  // of the last release: the next frame tries again.
  const ObstacleKind* kind = kind_released_by(difficulty);
  if (kind == nullptr) return;
  const int left = random.between(rules::release_left_low, rules::release_left_high);
  enemy_group.add(std::make_shared<Enemy>(left, rules::release_top, *kind, art));
  now_time = now;
}

void Game::obstacle_pass() {
  // The snapshot keeps each obstacle alive through its whole turn, even
  // once it has been killed.
  for (const auto& enemy : enemy_group.snapshot()) {
    if (mower->rect.overlaps(enemy->rect)) {
      add_score(enemy->kind.points);
      enemy->kill();
      add_reward_arrows(*enemy);
    }
    stacking_pass();
    if (enemy->rect.y > rules::escape_line) {
      enemy->kill();
      game_over();
    }
  }
}

void Game::add_reward_arrows(const Enemy& hit) {
  for (int above = 1; above <= hit.kind.reward_arrows; ++above) {
    const int top = -rules::reward_spacing * above;
    arrow_group.add(std::make_shared<Arrow>(rules::stack_left, top, random_direction(), art));
  }
}

Direction Game::random_direction() {
  return static_cast<Direction>(random.between(number_of(Direction::left), number_of(Direction::up)));
}

// Gives each arrow its fall speed: resting on another arrow stops it, a free
// one sinks, and the lowest drops fast to the floor.
void Game::stacking_pass() {
  const auto arrows = arrow_group.snapshot();
  const auto find_new_lowest = lowest_arrow(arrow_group);
  for (const auto& arrow : arrows) {
    const bool touches_another = std::any_of(arrows.begin(), arrows.end(), [&](const auto& other) {
      return other != arrow && other->rect.overlaps(arrow->rect);
    });
    if (touches_another) {
      arrow->velocity = rules::resting_speed;
    } else if (arrow->rect.y < rules::floor) {
      arrow->velocity = rules::sinking_speed;
    }
    if (arrow == find_new_lowest) arrow->velocity = rules::dropping_speed;
  }
}

void Game::event_pass() {
  SDL_Event event;
  while (events.take(event)) handle_event(event);
}

void Game::handle_event(const SDL_Event& event) {
  if (event.type == SDL_QUIT) run = false;
  // The game's keyboard has no auto-repeat: a held key is one key-down.
  if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
    const SDL_Keycode key = event.key.keysym.sym;
    if (key == SDLK_LEFT) mower->move_left = true;
    if (key == SDLK_RIGHT) mower->move_right = true;
    if (const auto direction = direction_of_key(key)) match_key(*direction);
  }
  if (event.type == SDL_KEYUP) {
    const SDL_Keycode key = event.key.keysym.sym;
    if (key == SDLK_LEFT) mower->move_left = false;
    if (key == SDLK_RIGHT) mower->move_right = false;
  }
}

void Game::match_key(Direction key_direction) {
  if (arrow_group.empty()) return;
  const auto lowest_sprite = lowest_arrow(arrow_group);
  const Direction dir_check = lowest_sprite->direction;
  out << number_of(dir_check) << std::endl;  // flushed: stdout may be a pipe
  if (dir_check == key_direction) {
    lowest_sprite->kill();
    add_score(1);
  }
}

bool Game::overflow_check() {
  if (arrow_group.size() >= rules::slowing_stack) {
    game_over();
    pause(rules::slowing_pause_ms);
  }
  if (arrow_group.size() >= rules::ending_stack) {
    pause(rules::ending_pause_ms);
    run = false;
    return true;
  }
  return false;
}

void Game::present() {
  SDL_RenderPresent(screen);
  ++frames_presented;
}

void Game::add_score(std::int64_t points) { score_value = saturating_add(score_value, points); }

void Game::pause(double ms) { time.sleep_until(time.now() + ms); }
