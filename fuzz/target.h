// What every fuzz target shares: a software renderer drawing into a surface
// of the window's size, and the bytes of one input as a file.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sprite_base.h"

// The renderer the game would draw with, made once for the whole run.
SDL_Renderer* fuzz_screen();

// The input with every whole PNG chunk's checksum made to match its
// contents. libpng refuses a chunk whose checksum is wrong, so without this
// nearly every change the fuzzer makes to a header would stop there, and
// pictures of other sizes and kinds would never reach the drawing.
std::vector<std::uint8_t> with_checksums_mended(const std::uint8_t* data, std::size_t size);

// The input as a read-only file over its bytes; none for an empty input,
// which the fault table's empty files cover.
FilePtr file_over(const std::uint8_t* data, std::size_t size);
