// The game's logical size in pixels: the field the rules play on, which
// every window and canvas shows scaled. The one home of the two figures:
// the build reads them from here (cmake/logical_size.cmake) for the page
// and the art.
#pragma once

inline constexpr int logical_width = 600;
inline constexpr int logical_height = 750;
