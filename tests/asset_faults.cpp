#include "asset_faults.h"

#include <SDL.h>

#include "art_door.h"

#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <stdexcept>

namespace {

std::string read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::uint32_t get_big_endian(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = 0; i < size; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at++]);
  return value;
}

void put_big_endian(std::string& bytes, std::size_t at, std::uint32_t value, int size = 4) {
  for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) bytes[at++] = static_cast<char>((value >> shift) & 0xFF);
}

// Makes the PNG's header declare width x height, with its checksum to
// match: a well-formed file, small, that asks for far more than it holds.
void declare_size(const std::filesystem::path& file, std::uint32_t width, std::uint32_t height) {
  std::string bytes = read_bytes(file);
  constexpr std::size_t header_type = 12;  // after the signature and the chunk's length
  constexpr std::size_t header_data = header_type + 4;
  constexpr std::size_t header_data_size = 13;
  if (bytes.size() < header_data + header_data_size + 4 || bytes.compare(header_type, 4, "IHDR") != 0) {
    throw std::invalid_argument(file.string() + " is not a PNG");
  }
  put_big_endian(bytes, header_data, width);
  put_big_endian(bytes, header_data + 4, height);
  // A PNG chunk ends with the CRC-32 of its type and data.
  const Uint32 checksum = SDL_crc32(0, bytes.data() + header_type, 4 + header_data_size);
  put_big_endian(bytes, header_data + header_data_size, checksum);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Makes the font's em 16 units, the fewest a font may have, and leaves its
// glyphs as they were: a whole font whose glyphs, measured against its em,
// come out 128 times larger than the size asked for.
void shrink_em(const std::filesystem::path& file) {
  std::string bytes = read_bytes(file);
  constexpr std::size_t directory = 12;
  constexpr std::size_t record_size = 16;
  constexpr std::size_t units_per_em = 18;  // within the head table
  const std::uint32_t tables = get_big_endian(bytes, 4, 2);
  for (std::size_t record = directory; record < directory + tables * record_size; record += record_size) {
    if (bytes.compare(record, 4, "head") != 0) continue;
    put_big_endian(bytes, get_big_endian(bytes, record + 8, 4) + units_per_em, 16, 2);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    return;
  }
  throw std::invalid_argument(file.string() + " has no head table");
}

// Written over the file rather than copied onto it: MinGW's copy_file
// refuses to overwrite.
void replace_with_fixture(const std::filesystem::path& file, const char* fixture) {
  const std::string bytes = read_bytes(std::filesystem::path(MOWLARK_FIXTURES) / fixture);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

std::string name_of(Fault fault) {
  switch (fault) {
    case Fault::missing: return "Missing";
    case Fault::empty: return "Empty";
    case Fault::truncated: return "TruncatedToHalf";
    case Fault::random_bytes: return "RandomBytes";
    case Fault::text: return "TextFile";
    case Fault::directory: return "Directory";
    case Fault::dangling_link: return "DanglingLink";
    case Fault::too_wide: return "OnePixelTooWide";
    case Fault::huge: return "Declares20000x20000";
    case Fault::other_font_version: return "OtherVersionCutShort";
    case Fault::giant_glyphs: return "GiantGlyphs";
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
    case Fault::too_wide:
      declare_size(file, largest_picture_side + 1, 1);
      break;
    case Fault::huge:
      declare_size(file, 20000, 20000);
      break;
    case Fault::other_font_version:
      replace_with_fixture(file, "other-version-cut-short.ttf");
      break;
    case Fault::giant_glyphs:
      shrink_em(file);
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

std::vector<Fault> faults_for(const std::string& file) {
  std::vector<Fault> faults(every_fault.begin(), every_fault.end());
  if (file.ends_with(".png")) faults.insert(faults.end(), picture_faults.begin(), picture_faults.end());
  if (file.ends_with(".ttf")) faults.insert(faults.end(), font_faults.begin(), font_faults.end());
  return faults;
}

std::string name_of_asset(const std::string& file) {
  std::string name;
  for (const char c : file) {
    if (c == '.') break;  // the extension adds nothing
    name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  }
  return name;
}
