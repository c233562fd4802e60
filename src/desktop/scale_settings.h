// What a desktop's settings say of its scale, read the same way on every
// system; the system's own reading (desktop_scale.h) asks them.
#pragma once

// `scale` held to 1 .. 4, as every desktop's is: the game never opens below
// its own size, nor at a size no screen has.
double held_to_desktop_scales(double scale);

// The scale an X11 desktop sets in its settings: GDK_SCALE where it is a
// number (`gdk_scale`, null when unset), else the X resource manager's
// Xft.dpi over 96 (`resources`, the manager's whole text, null when there is
// none); 1 where neither says, or says nonsense.
double x11_desktop_scale(const char* gdk_scale, const char* resources);
