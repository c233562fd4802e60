// Which windowing system the desktop game's window opens on: SDL is left to
// choose among its video drivers, Wayland first, less the systems that are
// plainly absent; and a game that would draw nowhere is refused.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// SDL's video drivers that draw nowhere.
bool is_headless(std::string_view driver);

// The drivers SDL_VIDEODRIVER names, in SDL's own spelling: SDL matches the
// names in any case but starts its dummy driver only when it is named in
// lower case.
std::vector<std::string> requested_video_drivers();

// Leaves SDL to choose among its drivers, less the windowing systems that
// are plainly absent, with Wayland first; a choice made in SDL_VIDEODRIVER
// is SDL's to honour. Before the media layer starts.
void choose_video_drivers(const std::vector<std::string>& requested);

// With no display SDL quietly falls back to a driver that draws nowhere:
// a game nobody can see is a failure to start, unless that driver was asked
// for by name. After the media layer has started.
void require_a_display(const std::vector<std::string>& requested);
