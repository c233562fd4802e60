// The desktop's scale: how many of the display's pixels the game's window
// has for each of its logical pixels, where the windowing system leaves the
// window's size in pixels to the program (X11, and Windows, which the game
// asks for pixels). Wayland scales a window by itself.
#pragma once

// `scale` held to 1 .. 4, as every desktop's is: the game never opens below
// its own size, nor at a size no screen has.
double held_to_desktop_scales(double scale);

// The scale an X11 desktop sets in its settings: GDK_SCALE where it is a
// number (`gdk_scale`, null when unset), else the X resource manager's
// Xft.dpi over 96 (`resources`, the manager's whole text, null when there is
// none); 1 where neither says, or says nonsense.
double x11_desktop_scale(const char* gdk_scale, const char* resources);

// The scale of the desktop the media layer's video driver shows windows on;
// 1 where that driver scales the window itself.
double desktop_scale();
