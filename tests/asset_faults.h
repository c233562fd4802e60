// The ways an asset file can go bad, shared by the tests that spoil one
// file of a copy of the art and check how the game stops.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

enum class Fault {
  missing, empty, truncated, random_bytes, text, directory, dangling_link,  // any file
  too_wide, huge,                                                           // a picture
  other_font_version, giant_glyphs                                          // a font
};

// What can go wrong with any file.
inline constexpr std::array every_fault{Fault::missing, Fault::empty,     Fault::truncated,    Fault::random_bytes,
                                        Fault::text,    Fault::directory, Fault::dangling_link};
// What only a picture can be: a whole PNG whose header declares one pixel
// wider than the game allows, or 20000 x 20000 pixels.
inline constexpr std::array picture_faults{Fault::too_wide, Fault::huge};
// What only a font can be: one the fuzzer found, kept as it shrank it
// (tests/fixtures), of a version of the font's format that the table check
// could not read, with tables past its end and lines that rendered took
// 1.9 GB; and a whole font whose em is 16 units, so that its glyphs are a
// 128 times the size asked for and a line of them takes gigabytes.
inline constexpr std::array font_faults{Fault::other_font_version, Fault::giant_glyphs};

// The faults that fit a file of the art: a picture's, a font's, or any
// file's.
std::vector<Fault> faults_for(const std::string& file);

// A name fit for a test's name: "Missing", "TruncatedToHalf", ...
std::string name_of(Fault fault);
void PrintTo(Fault fault, std::ostream* out);

// Does `fault` to the file at `file`.
void spoil(const std::filesystem::path& file, Fault fault);

// Why this system cannot do `fault` to a file (Windows' C++ library makes
// no symbolic links), for a test to skip with; nothing when it can.
std::optional<std::string> why_impossible(Fault fault);

// A test name's part for an asset path: "player/0.png" gives "player_0".
std::string name_of_asset(const std::string& file);
