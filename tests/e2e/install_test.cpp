// The game as a player gets it: installed by `cmake --install` into a
// staging folder, and unpacked from its Debian package; each copy started
// from an unrelated folder, as the desktop's menu would start it.
#include <SDL_image.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "game_process.h"
#include "image.h"
#include "process.h"
#include "xvfb_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

const std::string app_id = "org.mowlark.mowlark1";
const std::vector<int> icon_sizes = {16, 22, 24, 32, 48, 64, 128, 256, 512};

// Where the icon theme looks for the icon of that size.
std::string icon_path(int size) {
  const auto folder = std::to_string(size) + "x" + std::to_string(size);
  return "usr/share/icons/hicolor/" + folder + "/apps/" + app_id + ".png";
}

// Every file and link an installation holds, relative to its root, with
// the prefix /usr: the game and its art in one folder, the command, the
// menu entry, the icon at the icon theme's sizes, the metainfo, the manual
// page, and the copyright and changelog.
std::set<std::string> expected_installation() {
  std::set<std::string> paths = {
      "usr/games/mowlark",
      "usr/lib/mowlark/mowlark",
      "usr/share/man/man6/mowlark.6.gz",
      "usr/share/applications/" + app_id + ".desktop",
      "usr/share/metainfo/" + app_id + ".metainfo.xml",
      "usr/share/doc/mowlark/copyright",
      "usr/share/doc/mowlark/changelog.gz",
  };
  const fs::path art = build_directory() / "Assets";
  for (const auto& entry : fs::recursive_directory_iterator(art)) {
    if (!entry.is_directory()) paths.insert("usr/lib/mowlark/Assets/" + entry.path().lexically_relative(art).string());
  }
  for (const int size : icon_sizes) paths.insert(icon_path(size));
  return paths;
}

std::set<std::string> installation_under(const fs::path& root) {
  std::set<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_symlink() || !entry.is_directory()) paths.insert(entry.path().lexically_relative(root).string());
  }
  return paths;
}

// Installs the build under the prefix /usr inside `root`, as a package build would.
void install_with_cmake(const fs::path& root) {
  const auto run = run_tool({MOWLARK_CMAKE_COMMAND, "--install", build_directory().string(), "--prefix", "/usr"},
                            {"DESTDIR=" + root.string()});
  ASSERT_TRUE(run.status.exited_with(0)) << run;
}

class InstalledGame : public XvfbTest {};

TEST_F(InstalledGame, RunsFromItsInstallFolderWhereverItIsStarted) {
  const TempDir root;
  ASSERT_NO_FATAL_FAILURE(install_with_cmake(root.path()));

  EXPECT_EQ(installation_under(root.path()), expected_installation());
  EXPECT_TRUE(fs::is_symlink(root.path() / "usr/games/mowlark"));
  expect_runs_from_its_own_folder(root.path() / "usr/games/mowlark");
}

// The lines of appstreamcli's findings ("W: id:line: tag"), each a hint.
std::vector<std::string> hints(const std::string& report) {
  std::vector<std::string> found;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > 3 && line[1] == ':' && line[2] == ' ' && std::string_view("EWIP").find(line[0]) != std::string_view::npos) {
      found.push_back(line);
    }
  }
  return found;
}

// AppStream 1.0 (Debian 13) still reads the developer_name tag, but hints that
// its successor is missing, which AppStream 0.16 (Debian 12) does not know:
// the metainfo keeps the tag that both read, and lets those two hints pass.
std::vector<std::string> but_the_developer_tags(std::vector<std::string> hints) {
  std::erase_if(hints, [](const std::string& hint) {
    return hint.ends_with(": developer-name-tag-deprecated") || hint.ends_with(": developer-info-missing");
  });
  return hints;
}

TEST(InstalledDesktopFiles, PassTheirValidatorsAndTheIconHasEverySize) {
  const TempDir root;
  ASSERT_NO_FATAL_FAILURE(install_with_cmake(root.path()));
  const auto share = root.path() / "usr/share";

  const auto entry = run_tool({"desktop-file-validate", (share / "applications" / (app_id + ".desktop")).string()});
  EXPECT_TRUE(entry.status.exited_with(0)) << entry;
  EXPECT_EQ(entry.output + entry.errors, "") << "desktop-file-validate has hints";
  // --strict fails on every hint but the pedantic ones, which --pedantic shows.
  const auto metainfo = run_tool({"appstreamcli", "validate", "--no-net", "--strict", "--pedantic",
                                  (share / "metainfo" / (app_id + ".metainfo.xml")).string()});
  const auto findings = hints(metainfo.output);
  EXPECT_THAT(but_the_developer_tags(findings), testing::IsEmpty()) << metainfo;
  if (findings.empty()) {
    EXPECT_TRUE(metainfo.status.exited_with(0)) << metainfo;
  }

  for (const int size : icon_sizes) {
    const auto icon = root.path() / icon_path(size);
    const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> picture(IMG_Load(icon.c_str()), &SDL_FreeSurface);
    ASSERT_TRUE(picture) << icon << ": " << IMG_GetError();
    EXPECT_EQ((Size{picture->w, picture->h}), (Size{size, size})) << icon;
  }
}

// A processor by its names: in an ELF header, in CMake (the processor a build
// is for) and in Debian (a package's architecture).
struct Processor {
  std::uint16_t elf_machine;
  std::string cmake;
  std::string debian;
};
const std::vector<Processor> processors = {{62, "x86_64", "amd64"}, {183, "aarch64", "arm64"}};

// The processor an ELF executable is for, if it is one of those above.
std::optional<Processor> processor_of(const fs::path& executable) {
  const std::string header = read_file(executable).substr(0, 20);
  if (header.size() < 20 || !header.starts_with("\x7f" "ELF")) return std::nullopt;
  // e_machine, little-endian on both.
  const auto machine = static_cast<std::uint16_t>(static_cast<unsigned char>(header[18]) |
                                                  static_cast<unsigned char>(header[19]) << 8);
  const auto known = std::ranges::find(processors, machine, &Processor::elf_machine);
  if (known == processors.end()) return std::nullopt;
  return *known;
}

// The one .deb that cpack wrote into `folder`, if it wrote one.
std::optional<fs::path> the_package_in(const fs::path& folder) {
  std::vector<fs::path> packages;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".deb") packages.push_back(entry.path());
  }
  if (packages.size() != 1) return std::nullopt;
  return packages.front();
}

class DebianPackage : public XvfbTest {};

TEST_F(DebianPackage, NamesItsLibrariesHoldsTheFontLicenceAndStartsOnceUnpacked) {
  const TempDir work;
  const auto pack = run_tool({MOWLARK_CPACK_COMMAND, "--config", (build_directory() / "CPackConfig.cmake").string(),
                              "-B", work.path().string()});
  ASSERT_TRUE(pack.status.exited_with(0)) << pack;
  const auto package = the_package_in(work.path());
  ASSERT_TRUE(package) << pack;

  const auto fields = run_tool(
      {"dpkg-deb", "--field", package->string(), "Package", "Version", "Section", "Architecture", "Depends"});
  ASSERT_TRUE(fields.status.exited_with(0)) << fields;
  EXPECT_THAT(fields.output, HasSubstr("Package: mowlark\nVersion: " MOWLARK_VERSION "\nSection: games\n"));
  for (const char* library : {"libc6 (>=", "libstdc++6 (>=", "libsdl2-2.0-0 (>=", "libsdl2-image-2.0-0 (>=",
                              "libsdl2-ttf-2.0-0 (>=", "libdecor-0-plugin-1-cairo | libdecor-0-plugin-1"}) {
    EXPECT_THAT(fields.output, HasSubstr(library)) << "Depends lacks " << library;
  }

  const auto root = work.path() / "root";
  const auto unpack = run_tool({"dpkg-deb", "--extract", package->string(), root.string()});
  ASSERT_TRUE(unpack.status.exited_with(0)) << unpack;
  EXPECT_EQ(installation_under(root), expected_installation());
  // The executable is for the processor the build is for, and the package
  // says so: a cross build's package must not carry the build machine's.
  const auto processor = processor_of(root / "usr/lib/mowlark/mowlark");
  ASSERT_TRUE(processor) << "the packed game is no ELF executable for a processor we build for";
  EXPECT_EQ(processor->cmake, MOWLARK_TARGET_PROCESSOR);
  EXPECT_THAT(fields.output, HasSubstr("\nArchitecture: " + processor->debian + "\n"));
  const auto copyright = read_file(root / "usr/share/doc/mowlark/copyright");
  EXPECT_THAT(copyright, HasSubstr("Open Sans"));
  EXPECT_THAT(copyright, HasSubstr("Licensed under the Apache License, Version 2.0"));
  expect_runs_from_its_own_folder(root / "usr/games/mowlark");
}

}  // namespace
}  // namespace e2e
