// The desktop's scale: how many of the display's pixels the game's window
// has for each of its logical pixels, where the windowing system leaves the
// window's size in pixels to the program (X11, and Windows, which the game
// asks for pixels). Wayland scales a window by itself. One source file for
// each kind of system, chosen by the build; what the settings say is read
// by desktop/scale_settings.h.
#pragma once

// The scale of the desktop the media layer's video driver shows windows on;
// 1 where that driver scales the window itself.
double desktop_scale();
