#include "asset_faults.h"

#include <zlib.h>

#include "sprite_base.h"

#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <stdexcept>

namespace {

void put_big_endian(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes[at++] = static_cast<char>((value >> shift) & 0xFF);
}

// Makes the PNG's header declare width x height, with its checksum to
// match: a well-formed file, small, that asks for far more than it holds.
void declare_size(const std::filesystem::path& file, std::uint32_t width, std::uint32_t height) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  constexpr std::size_t header_type = 12;  // after the signature and the chunk's length
  constexpr std::size_t header_data = header_type + 4;
  constexpr std::size_t header_data_size = 13;
  if (bytes.size() < header_data + header_data_size + 4 || bytes.compare(header_type, 4, "IHDR") != 0) {
    throw std::invalid_argument(file.string() + " is not a PNG");
  }
  put_big_endian(bytes, header_data, width);
  put_big_endian(bytes, header_data + 4, height);
  const auto* checked = reinterpret_cast<const Bytef*>(bytes.data() + header_type);
  put_big_endian(bytes, header_data + header_data_size,
                 static_cast<std::uint32_t>(crc32(0, checked, 4 + header_data_size)));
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
