// Any other system: its windowing system is left to scale the window.
#include "desktop_scale.h"

double desktop_scale() { return 1; }
