// Windows: the game is a window program, and one started from Explorer or a
// shortcut has no standard error; a console, a file or a pipe it inherits
// still gets the line, and nothing waits on a box there.
#include <windows.h>

#include <SDL.h>

#include <iostream>

#include "failure_report.h"
#include "startup.h"

namespace {

bool standard_error_goes_somewhere() {
  const HANDLE stream = GetStdHandle(STD_ERROR_HANDLE);
  if (stream == nullptr || stream == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(stream);
  return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR;
}

}  // namespace

void report_failure(const std::string& line) {
  std::cerr << line << std::endl;
  if (standard_error_goes_somewhere()) return;
  // SDL shows a box whether or not its video has been started, or shut down again.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, window_caption, line.c_str(), nullptr);
}
