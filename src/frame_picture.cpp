#include "frame_picture.h"

#include "logical_size.h"

SurfacePtr frame_picture(Uint32 format, int density) {
  SurfacePtr picture(SDL_CreateRGBSurfaceWithFormat(0, logical_width * density, logical_height * density, 32, format));
  if (!picture) fail_with_sdl_error("SDL_CreateRGBSurfaceWithFormat");
  return picture;
}

RendererPtr software_renderer_on(SDL_Surface* picture) {
  RendererPtr screen(SDL_CreateSoftwareRenderer(picture));
  if (!screen) fail_with_sdl_error("SDL_CreateSoftwareRenderer");
  return screen;
}
