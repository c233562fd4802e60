#include "asset_faults.h"

#include <cctype>
#include <fstream>
#include <ostream>
#include <random>

std::string name_of(Fault fault) {
  switch (fault) {
    case Fault::missing: return "Missing";
    case Fault::empty: return "Empty";
    case Fault::truncated: return "TruncatedToHalf";
    case Fault::random_bytes: return "RandomBytes";
    case Fault::text: return "TextFile";
    case Fault::directory: return "Directory";
    case Fault::dangling_link: return "DanglingLink";
  }
  return "?";
}

void PrintTo(Fault fault, std::ostream* out) { *out << name_of(fault); }

void spoil(const std::filesystem::path& file, Fault fault) {
  namespace fs = std::filesystem;
  switch (fault) {
    case Fault::missing:
      fs::remove(file);
      break;
    case Fault::empty:
      fs::resize_file(file, 0);
      break;
    case Fault::truncated:
      fs::resize_file(file, fs::file_size(file) / 2);
      break;
    case Fault::random_bytes: {
      std::mt19937 bytes(7);
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      for (int i = 0; i < 4096; ++i) out.put(static_cast<char>(bytes()));
      break;
    }
    case Fault::text:
      std::ofstream(file, std::ios::trunc) << "this is not a picture or a font\n";
      break;
    case Fault::directory:
      fs::remove(file);
      fs::create_directory(file);
      break;
    case Fault::dangling_link:
      fs::remove(file);
      fs::create_symlink("nowhere-to-be-found", file);
      break;
  }
}

std::optional<std::string> why_impossible(Fault fault) {
  if (fault != Fault::dangling_link) return std::nullopt;
  namespace fs = std::filesystem;
  // Asked of the system itself, once: a link that points nowhere, made and removed.
  static const std::optional<std::string> reason = []() -> std::optional<std::string> {
    const fs::path probe =
        fs::temp_directory_path() / ("mowlark-link-probe-" + std::to_string(std::random_device{}()));
    std::error_code error;
    fs::create_symlink("nowhere-to-be-found", probe, error);
    if (error) return "this system cannot make a dangling link: " + error.message();
    fs::remove(probe, error);
    return std::nullopt;
  }();
  return reason;
}

std::string name_of_asset(const std::string& file) {
  std::string name;
  for (const char c : file) {
    if (c == '.') break;  // the extension adds nothing
    name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  }
  return name;
}
