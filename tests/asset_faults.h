// The ways an asset file can go bad, shared by the tests that spoil one
// file of a copy of the art and check how the game stops.
#pragma once

#include <array>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

enum class Fault { missing, empty, truncated, random_bytes, text, directory, dangling_link };

inline constexpr std::array every_fault{Fault::missing, Fault::empty,     Fault::truncated,    Fault::random_bytes,
                                        Fault::text,    Fault::directory, Fault::dangling_link};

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
