// The browser's front end: the desktop's start-up, then the game's frames
// handed to the browser's animation loop on the browser's clock.
#pragma once

#include <functional>

#include "game.h"

// Starts the game in the page and returns at once: the browser runs the
// loop after main has returned. `started`, when given, sees the game as soon
// as it is made. Returns non-zero when start-up failed.
int play_in_browser(const std::function<void(Game&)>& started = {});
