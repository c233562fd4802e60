// SDL speaks UTF-8 for file names everywhere; a narrow std::filesystem::path
// is UTF-8 on Linux but the system's code page on Windows. These convert
// through char8_t, which means UTF-8 on every system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

inline std::filesystem::path path_from_utf8(std::string_view text) {
  return {std::u8string(text.begin(), text.end())};
}

inline std::string utf8_of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}
