// What every fuzz target shares: a software renderer drawing into a surface
// of the window's size, and the bytes of one input as a file.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "art_door.h"

// The renderer the game would draw with, made once for the whole run, and
// the bound on pictures it sets, as the game's own does.
SDL_Renderer* fuzz_screen();
const PictureBound& fuzz_bound();

// The input with every whole PNG chunk's checksum made to match its
// contents. libpng refuses a chunk whose checksum is wrong, so without this
// nearly every change the fuzzer makes to a header would stop there, and
// pictures of other sizes and kinds would never reach the drawing.
std::vector<std::uint8_t> with_checksums_mended(const std::uint8_t* data, std::size_t size);

// The input as a read-only file over its bytes; none for an empty input,
// which the fault table's empty files cover.
FilePtr file_over(const std::uint8_t* data, std::size_t size);

// Reads the input, its checksums mended, as the game reads the picture
// `name`, and hands the picture to `draw`. A GameError, the game refusing
// bad bytes with its one line, is the answer wanted and ends the input;
// anything else is the fuzzer's to report.
void read_and_draw_picture(const std::uint8_t* data, std::size_t size, const std::string& name,
                           const std::function<void(const Image&)>& draw);
