#include "web_front_end.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <wasm_simd128.h>

#include <iostream>
#include <memory>
#include <random>
#include <stdexcept>

#include "browser_clock.h"
#include "startup.h"

// How the page shows the picture (page_canvas.js): the canvas is readied
// once for pictures of a size, and then given each one as it is in memory.
extern "C" {
int page_canvas_open(int width, int height);
void page_canvas_put(const void* pixels);
}

namespace {

// What the page is told, through the hooks it sets on the Module object.
EM_JS(void, tell_page_game_started, (), { if (Module['gameStarted']) Module['gameStarted'](); });
EM_JS(void, tell_page_game_over, (), { if (Module['gameOver']) Module['gameOver'](); });
EM_JS(void, tell_page_game_failed, (const char* what), {
  if (Module['gameFailed']) Module['gameFailed'](UTF8ToString(what));
});

// The game draws into a picture in memory, and the page shows it once a
// browser tick: with SDL's own WebGL renderer every frame of a tick was drawn
// in full, though only the last is seen, and at a few hundred frames a second
// that drawing was more than the browser could do. The picture, and every
// picture the game loads, is in the page's own byte order (RGBA in memory),
// so that the field is copied, not converted, each frame, and the canvas
// takes the frame from memory as it is.
constexpr Uint32 page_format = SDL_PIXELFORMAT_ABGR8888;

RendererPtr open_renderer_on(SDL_Surface* picture) {
  keep_pictures_in(page_format);
  return software_renderer_on(picture);
}

// True when the canvas shows the picture's alpha, which the frame must then
// set opaque first; through WebGL it does not.
bool open_canvas_for(const SDL_Surface& picture) {
  const int opened = page_canvas_open(picture.w, picture.h);
  if (opened < 0) throw std::runtime_error("the browser could not draw on the page's canvas");
  return opened == 1;
}

// SDL's blending leaves an alpha a little under opaque at sprites' edges,
// which a 2D canvas would blend with what is under it: the frame is set
// opaque, four pixels at a time.
void make_opaque(SDL_Surface& picture) {
  const Uint32 alpha = picture.format->Amask;
  const v128_t alphas = wasm_u32x4_splat(alpha);
  for (int y = 0; y < picture.h; ++y) {
    auto* row = static_cast<Uint8*>(picture.pixels) + y * picture.pitch;
    int x = 0;
    for (; x + 4 <= picture.w; x += 4) {
      auto* four = row + x * 4;
      wasm_v128_store(four, wasm_v128_or(wasm_v128_load(four), alphas));
    }
    for (; x < picture.w; ++x) reinterpret_cast<Uint32*>(row)[x] |= alpha;
  }
}

// Everything the game needs, for as long as the page shows it.
struct PageGame {
  MediaLayer media;
  WindowPtr window = open_window();
  SurfacePtr picture = frame_picture(page_format);
  RendererPtr screen = open_renderer_on(picture.get());
  bool canvas_shows_alpha = open_canvas_for(*picture);
  BrowserClock time{[] { return emscripten_get_now(); }};
  EngineRandom random{std::random_device{}()};
  Game game{screen.get(), time, random, std::cout};
};

std::unique_ptr<PageGame> page_game;

void fail(const std::exception& error) {
  std::cerr << "mowlark: " << error.what() << std::endl;
  tell_page_game_failed(error.what());
}

void show(PageGame& page) {
  SDL_Surface& picture = *page.picture;
  if (page.canvas_shows_alpha) make_opaque(picture);
  page_canvas_put(picture.pixels);
}

// A frame that another follows before the page shows the picture runs in
// full but draws nothing: its draws are clipped away.
void draw_only_if_shown(PageGame& page) {
  constexpr SDL_Rect nothing{0, 0, 0, 0};
  if (SDL_RenderSetClipRect(page.screen.get(), page.time.frame_will_show() ? nullptr : &nothing) != 0) {
    fail_with_sdl_error("SDL_RenderSetClipRect");
  }
}

// One animation frame of the browser: the game's frames that are due, and
// the last of them shown. The game, once ended, stays on the page with its
// last frame until the page is left or reloaded.
void browser_tick() {
  try {
    PageGame& page = *page_game;
    const auto shown_before = page.game.frames_presented;
    const bool going = page.time.run_due_frames([&page] {
      draw_only_if_shown(page);
      page.game.frame();
      return page.game.run;
    });
    if (page.game.frames_presented != shown_before) show(page);
    if (shown_before == 0 && page.game.frames_presented > 0) tell_page_game_started();
    if (!going) {
      emscripten_cancel_main_loop();
      tell_page_game_over();
    }
  } catch (const std::exception& error) {
    fail(error);
    emscripten_cancel_main_loop();
  }
}

EM_BOOL on_visibility_change(int /*event_type*/, const EmscriptenVisibilityChangeEvent* event, void* /*data*/) {
  if (event->hidden) {
    page_game->time.hide();
  } else {
    page_game->time.show();
  }
  return EM_FALSE;
}

}  // namespace

int play_in_browser(const std::function<void(Game&)>& started) {
  try {
    print_working_directory();
    move_to_executable_directory();
    print_working_directory();
    page_game = std::make_unique<PageGame>();
    if (started) started(page_game->game);
  } catch (const std::exception& error) {
    fail(error);
    return 1;
  }
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, on_visibility_change);
  // No frame rate of its own: the browser's animation frames, whatever
  // their rate, and the game's clock sets the pace.
  emscripten_set_main_loop(browser_tick, 0, EM_FALSE);
  return 0;
}
