// The desktop session's message bus, which SDL and libdecor ask for the
// cursor's theme, the screen saver and the input method: one source file
// for each kind of system, chosen by the build.
#pragma once

namespace session_bus {

// Where the session names no bus, has SDL and the libraries it loads use
// none, rather than have libdbus start one of its own on the X display: a
// bus started so outlives the game, and the settings portal it then starts
// on demand can hold the window's start up for 25 s a question, answering
// nothing the session would not. To be called before SDL starts.
void use_none_unless_the_session_names_one();

}  // namespace session_bus
