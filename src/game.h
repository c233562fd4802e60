// The game: all of its state and the stages of one frame. The clock, the
// random source, the events, the drawing target and the diagnostic stream
// are handed in, so that a test can build a game, give it its input and step
// its frames one by one.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "art_door.h"
#include "clock.h"
#include "direction.h"
#include "enemy.h"
#include "event_source.h"
#include "logical_size.h"
#include "minigame.h"
#include "player.h"
#include "random.h"
#include "rules.h"
#include "sprite_base.h"
#include "text_label.h"

// Draws the field picture with its top edge at `scroll`, right of the strip
// that covers its left edge.
void draw_field(SDL_Renderer* renderer, const Image& field, int scroll);

class Game {
 public:
  static constexpr int WIDTH = logical_width;
  static constexpr int HEIGHT = logical_height;

  // Loads the field, the fonts and the first sprites from "Assets/" below the
  // working directory, in the picture set for the target's scale, each
  // picture in `picture_format`. Each event pass takes what `event_source`
  // has queued.
  Game(SDL_Renderer* target, Clock& time_source, Random& random_source, EventSource& event_source,
       std::ostream& diagnostics, Uint32 picture_format = default_picture_format);
  // The same through the door given: the page's, for the set it fetched.
  Game(SDL_Renderer* target, Clock& time_source, Random& random_source, EventSource& event_source,
       std::ostream& diagnostics, ArtDoor door);

  static constexpr const char* font_file = "OpenSans-Bold.ttf";
  // Every file of the art the game reads, below its folder.
  static std::vector<std::string> art_files();

  // One pass of the main loop.
  void frame();

  // Takes the picture set for the renderer's scale now, if it is another
  // than the one drawn: the field, the fonts and every sprite's frames are
  // read again through the door. Boxes, steps and frame numbers are as they
  // were: a picture's logical size is the same in every set.
  void take_art_for_scale();
  // The same for the set of `wanted` density (see ArtDoor::at_density): the
  // page's, which follows the screen's density. Where neither it nor a set
  // less dense is there, the game draws on with the set it has.
  void take_art_at_density(int wanted);
  // Reads every picture and the fonts again through the door, and so lets
  // go of every texture the game holds, while their renderer still lives:
  // a renderer made anew (on a GPU context given back) makes its own.
  void reload_art();

  // The stages of a frame, in the order frame() runs them.
  void set_frame_rate();
  void draw_field_and_score();
  void spawn_step();
  void obstacle_pass();
  void event_pass();
  // True when the stack has overflowed and the game has ended.
  bool overflow_check();
  void present();

  void show_score();
  void game_over();
  void stacking_pass();
  void add_reward_arrows(const Enemy& hit);
  void match_key(Direction key_direction);
  // Moves the field's top edge down by `scroll_speed`, and back up to
  // -HEIGHT once it has passed 0.
  void scroll_field();

  // The game state, read and set by the stages above.
  SDL_Renderer* screen;
  Clock& time;
  Random& random;
  EventSource& events;
  std::ostream& out;

  FrameLimiter clock;
  std::int64_t fps = rules::base_fps;
  std::int64_t score_value = 0;
  bool run = true;

  ArtDoor art;
  Image bg;
  Font font;
  Font font2;
  int field_scroll = -HEIGHT;
  int scroll_speed = 3;

  std::int64_t now_time = 0;
  std::int64_t difficulty = 0;

  std::shared_ptr<Player> mower;
  SpriteGroup<Player> mower_group;
  SpriteGroup<Enemy> enemy_group;
  SpriteGroup<Arrow> arrow_group;

  // Frames shown so far; the overflow ending shows none of its own.
  std::int64_t frames_presented = 0;

 private:
  // Takes the door's set where it is another than the one drawn.
  void take_art(ArtDoor door);
  // Loads the game's own pictures and fonts through the door: the field, the
  // strip and the two fonts.
  void load_art();
  void handle_event(const SDL_Event& event);
  void add_score(std::int64_t points);
  void pause(double ms);
  [[nodiscard]] std::int64_t release_interval() const;
  Direction random_direction();
  [[nodiscard]] std::vector<std::shared_ptr<Sprite>> every_sprite() const;

  TextLabel score_label_;
  TextLabel game_over_label_;
  // The grey strip down the left edge, as an opaque picture of its colour
  // drawn without blending: the same pixels as filling the rectangle, for a
  // fraction of the cost on SDL's software renderer, which fills rows of 16
  // pixels or more with streaming stores but copies an opaque picture's rows.
  Image strip_;
};

// The lowest arrow: the greatest top edge, ties going to the one added first.
std::shared_ptr<Arrow> lowest_arrow(const SpriteGroup<Arrow>& arrows);
