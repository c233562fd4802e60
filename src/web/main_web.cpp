// Start-up in the browser; the page's loop does the rest.
#include "web_front_end.h"

int main() { return play_in_browser(); }
