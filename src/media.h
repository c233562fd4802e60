// The media layer: its start and shutdown, its error, and the owners of its
// handles: each SDL resource the game makes has one owner, which frees it.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>
#include <stdexcept>
#include <string>

// A failure of the media layer or of an asset: the game cannot go on. The
// message is one line naming the file or the call, with SDL's own error.
class GameError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws a GameError for `what` with SDL's current error appended.
[[noreturn]] void fail_with_sdl_error(const std::string& what);

// Starts the media layer and shuts it down again, whatever way the game ends.
class MediaLayer {
 public:
  MediaLayer();
  ~MediaLayer();
  MediaLayer(const MediaLayer&) = delete;
  MediaLayer& operator=(const MediaLayer&) = delete;
};

template <auto free_handle>
struct Freeing {
  template <typename Handle>
  void operator()(Handle* handle) const {
    free_handle(handle);
  }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, Freeing<SDL_FreeSurface>>;
using TexturePtr = std::unique_ptr<SDL_Texture, Freeing<SDL_DestroyTexture>>;
using WindowPtr = std::unique_ptr<SDL_Window, Freeing<SDL_DestroyWindow>>;
using RendererPtr = std::unique_ptr<SDL_Renderer, Freeing<SDL_DestroyRenderer>>;
using FilePtr = std::unique_ptr<SDL_RWops, Freeing<SDL_RWclose>>;
using FontPtr = std::unique_ptr<TTF_Font, Freeing<TTF_CloseFont>>;
