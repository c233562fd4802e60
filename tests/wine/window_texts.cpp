// Prints the texts inside the top-level windows of another program that bear
// a given caption, one line for each control that has one (a message box's
// words, its buttons): under Wine a dialog's controls are no windows of
// X's, so the end-to-end tests read them this way, as a screen reader does.
// Exits 0 when it found such a window, 1 when none, 2 for a wrong call.
#include <windows.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

std::string utf8_of(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  return bytes;
}

std::wstring text_of(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

struct Search {
  std::wstring caption;
  std::vector<HWND> found;
};

BOOL CALLBACK collect_captioned(HWND window, LPARAM context) {
  auto& search = *reinterpret_cast<Search*>(context);
  if (IsWindowVisible(window) != 0 && text_of(window) == search.caption) search.found.push_back(window);
  return TRUE;
}

BOOL CALLBACK print_text(HWND control, LPARAM) {
  const std::wstring text = text_of(control);
  if (!text.empty()) std::cout << utf8_of(text) << '\n';
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::cerr << "usage: window_texts CAPTION\n";
    return 2;
  }
  Search search{argv[1], {}};
  EnumWindows(collect_captioned, reinterpret_cast<LPARAM>(&search));
  for (HWND window : search.found) EnumChildWindows(window, print_text, 0);
  return search.found.empty() ? 1 : 0;
}
