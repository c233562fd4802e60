#include "web_front_end.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <wasm_simd128.h>

#include <array>
#include <iostream>
#include <memory>
#include <random>
#include <stdexcept>

#include "browser_clock.h"
#include "frame_picture.h"
#include "startup.h"

// What the page's canvas does for the game (page_canvas.js).
extern "C" {
// Makes the canvas's WebGL 2 context; 0 where the browser has none.
int page_canvas_open_webgl();
void page_canvas_renderer_name(char* out, int size);
// Watches the canvas's shown size in device pixels and its WebGL context.
void page_canvas_watch();
// Counts what the game has to follow: a new shown size, a context given
// back, a picture set come.
int page_canvas_changes();
// The screen's device pixels to a CSS pixel.
double page_canvas_density();
// The canvas's shown size in device pixels, as last seen.
int page_canvas_wanted_width();
int page_canvas_wanted_height();
// True once after the WebGL context was lost and given back.
int page_canvas_take_restored();
// Readies a 2D canvas for pictures of a size, and then shows each one as it
// is in memory; 0 when it could not.
int page_canvas_open_2d(int width, int height);
void page_canvas_put(const void* pixels);
}

// SDL's OpenGL ES 2 renderer is built to call WebGL's functions by their
// names in its code, and the game looks up none by name: emscripten's own
// lookup would link every WebGL binding there is, some 56 KB of the page's
// first download. This one, which SDL calls in its stead, finds none.
extern "C" void* eglGetProcAddress(const char* /*name*/) { return nullptr; }

namespace {

// What the page is told, through the hooks it sets on the Module object.
EM_JS(void, tell_page_game_started, (), { if (Module['gameStarted']) Module['gameStarted'](); });
EM_JS(void, tell_page_game_over, (), { if (Module['gameOver']) Module['gameOver'](); });
EM_JS(void, tell_page_game_failed, (const char* what), {
  if (Module['gameFailed']) Module['gameFailed'](UTF8ToString(what));
});
// The picture set of a density is in a package of its own, which the page
// fetches for the screen's density before the game starts: the set wanted
// now is not there, and the page fetches it, once; the game takes it on
// arrival.
// The density of the picture set the page fetched before the game started.
EM_JS(int, picture_set_fetched, (), { return Module['pictureSet'] || 1; });
EM_JS(void, tell_page_picture_set_wanted, (int density), {
  if (Module['pictureSetWanted']) Module['pictureSetWanted'](density);
});

// Every picture the game loads is kept in the page's own byte order (RGBA in
// memory): WebGL takes it as it is, and so does a 2D canvas the frame.
constexpr Uint32 page_format = SDL_PIXELFORMAT_ABGR8888;

// Where the game is drawn. Through WebGL 2, by SDL's OpenGL ES 2 renderer
// straight onto the canvas, which is kept at its shown size in device
// pixels: the GPU scales and blends, and the CPU's work is the same at any
// density. Without WebGL 2 (Firefox with no display), SDL's software
// renderer draws the game's logical pixels, one to a pixel, into a picture
// that a 2D canvas shows, stretched by the browser: a denser frame would
// cost the CPU its pixels.
struct PageScreen {
  WindowPtr window;
  SurfacePtr picture;  // the software renderer's, and only then
  RendererPtr renderer;
  // WebGL drawn by Mesa's rasterizer on the CPU, which a browser may run on
  // the page's own thread (Firefox without a GPU): there the pictures at
  // 2 x halve the frame rate, as each frame samples their far larger
  // textures, and the game keeps those at 1 x, on a backing store as dense.
  bool cpu_rasterizer = false;
};

bool webgl_drawn_on_the_cpu() {
  std::array<char, 256> name{};
  page_canvas_renderer_name(name.data(), static_cast<int>(name.size()));
  return is_software_rasterizer(name.data());
}

// SDL's OpenGL ES 2 renderer on the window's canvas, or none.
RendererPtr open_gpu_renderer(SDL_Window* window) {
  return RendererPtr(SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED));
}

// OpenGL ES 2, as SDL's renderer asks for, with no depth buffer and no
// alpha of its own, as the page's context is made (the link makes every
// context WebGL 2).
void ask_for_plain_webgl() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
}

PageScreen open_page_screen() {
  ask_for_plain_webgl();
  PageScreen screen{open_window(SDL_WINDOW_OPENGL), nullptr, nullptr};
  if (page_canvas_open_webgl() != 0) {
    screen.renderer = open_gpu_renderer(screen.window.get());
    if (!screen.renderer) fail_with_sdl_error("SDL_CreateRenderer");
    screen.cpu_rasterizer = webgl_drawn_on_the_cpu();
    page_canvas_watch();
    return screen;
  }
  screen.picture = frame_picture(page_format);
  screen.renderer = software_renderer_on(screen.picture.get());
  if (page_canvas_open_2d(screen.picture->w, screen.picture->h) == 0) {
    throw std::runtime_error("the browser could not draw on the page's canvas");
  }
  return screen;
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
  PageScreen screen = open_page_screen();
  BrowserClock time{[] { return emscripten_get_now(); }};
  EngineRandom random{std::random_device{}()};
  SdlEventQueue events;
  Game game{screen.renderer.get(), time, random, events, std::cout,
            ArtDoor::at_density(screen.renderer.get(), picture_set_fetched(), page_format)};
  int changes_followed = -1;
};

std::unique_ptr<PageGame> page_game;

void fail(const std::exception& error) {
  std::cerr << "mowlark: " << error.what() << std::endl;
  tell_page_game_failed(error.what());
}

// A context given back has lost every texture and program: the game lets
// go of its pictures' textures while the old renderer still holds them,
// and draws with a renderer made anew on the context given back.
void renew_renderer(PageGame& page) {
  page.game.reload_art();
  page.screen.renderer.reset();
  page.screen.renderer = open_gpu_renderer(page.screen.window.get());
  if (!page.screen.renderer) fail_with_sdl_error("SDL_CreateRenderer");
  page.game.screen = page.screen.renderer.get();
}

// The picture set for the screen's density, which the page fetched before
// the game started: the set follows the screen, not the canvas's size in
// it, so that a resized window fetches nothing. On a 2D canvas, whose frame
// is the game's logical size, and on a CPU rasterizer (see PageScreen), the
// pictures at 1 x.
int picture_set_wanted(const PageScreen& screen) {
  if (screen.picture || screen.cpu_rasterizer) return 1;
  return picture_density_for(static_cast<float>(page_canvas_density()));
}

// Draws with the set wanted, once it is there; until then the page is asked
// for it (the page fetches it once) and the game draws with what there is.
void follow_picture_set(PageGame& page) {
  const int wanted = picture_set_wanted(page.screen);
  page.game.take_art_at_density(wanted);
  if (page.game.art.density() != wanted) tell_page_picture_set_wanted(wanted);
}

// Follows the canvas on the GPU: its size in device pixels and a context
// given back.
void follow_canvas(PageGame& page) {
  if (page_canvas_take_restored() != 0) renew_renderer(page);
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(page.screen.window.get(), &width, &height);
  const int wanted_width = page_canvas_wanted_width();
  const int wanted_height = page_canvas_wanted_height();
  // Sizing the canvas clears it: done just before a frame that is shown.
  if (wanted_width != width || wanted_height != height) {
    SDL_SetWindowSize(page.screen.window.get(), wanted_width, wanted_height);
  }
  fill_output_with_logical_pixels(page.screen.renderer.get());
}

// Follows what changed since the last frame shown: the canvas, and the
// picture set for the screen.
void follow_page(PageGame& page) {
  const int changes = page_canvas_changes();
  if (changes == page.changes_followed) return;
  page.changes_followed = changes;
  if (!page.screen.picture) follow_canvas(page);
  follow_picture_set(page);
}

void show_picture(PageGame& page) {
  SDL_Surface& picture = *page.screen.picture;
  make_opaque(picture);
  page_canvas_put(picture.pixels);
}

// A frame that another follows before the page shows one runs in full but
// draws nothing: its draws are clipped away. (An empty viewport would spare
// WebGL the draws too, but switching to it and back each frame held Firefox
// to 119 frames a second where the rule asks 1000.)
void draw_only_if_shown(PageGame& page, bool shown) {
  constexpr SDL_Rect nothing{0, 0, 0, 0};
  if (SDL_RenderSetClipRect(page.game.screen, shown ? nullptr : &nothing) != 0) {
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
    const bool on_gpu = !page.screen.picture;
    const bool going = page.time.run_due_frames([&page] {
      const bool shown = page.time.frame_will_show();
      if (shown) follow_page(page);
      draw_only_if_shown(page, shown);
      page.game.frame();
      return page.game.run;
    });
    if (page.game.frames_presented != shown_before && !on_gpu) show_picture(page);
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
    enter_executable_directory();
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
