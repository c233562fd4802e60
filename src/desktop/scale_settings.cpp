#include "scale_settings.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

namespace {

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The whole of `text` as a number above 0, or nothing.
std::optional<double> positive_number(std::string_view text) {
  text = trimmed(text);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !(value > 0)) return std::nullopt;
  return value;
}

// The value of the resource `name` in the resource manager's text, one
// "name:\tvalue" a line.
std::optional<std::string_view> resource(std::string_view resources, std::string_view name) {
  while (!resources.empty()) {
    const auto end = resources.find('\n');
    const std::string_view line = resources.substr(0, end);
    resources = end == std::string_view::npos ? std::string_view{} : resources.substr(end + 1);
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && trimmed(line.substr(0, colon)) == name) return line.substr(colon + 1);
  }
  return std::nullopt;
}

}  // namespace

double held_to_desktop_scales(double scale) { return std::clamp(scale, 1.0, 4.0); }

double x11_desktop_scale(const char* gdk_scale, const char* resources) {
  std::optional<double> scale;
  if (gdk_scale != nullptr) scale = positive_number(gdk_scale);
  if (!scale && resources != nullptr) {
    if (const auto dpi = resource(resources, "Xft.dpi")) {
      if (const auto value = positive_number(*dpi)) scale = *value / 96;
    }
  }
  return held_to_desktop_scales(scale.value_or(1));
}
