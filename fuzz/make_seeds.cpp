// Writes the fuzz targets' seed corpora: each file of the built art as it
// is, and as each fault of the fault table leaves it, where that leaves a
// file at all.
// Each target's seeds are in SEEDS_DIR/<target>, and listed, comma
// separated, in SEEDS_DIR/<target>.list for a run that adds nothing to them.
//   make_seeds ASSETS_DIR SEEDS_DIR
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "asset_faults.h"

namespace {

namespace fs = std::filesystem;

// The art's files and spoiled copies of them into `seeds`.
void write_seeds(const fs::path& assets, const fs::path& seeds, const std::string& file) {
  const fs::path work = seeds / ".work";
  fs::create_directories(work);
  fs::copy_file(assets / file, seeds / name_of_asset(file), fs::copy_options::overwrite_existing);
  for (const Fault fault : faults_for(file)) {
    const fs::path spoiled = work / fs::path(file).filename();
    fs::copy_file(assets / file, spoiled, fs::copy_options::overwrite_existing);
    spoil(spoiled, fault);
    if (fs::is_regular_file(fs::symlink_status(spoiled))) {
      fs::rename(spoiled, seeds / (name_of_asset(file) + "_" + name_of(fault)));
    }
    fs::remove_all(spoiled);
  }
  fs::remove_all(work);
}

// In name order: the order the fuzzer reads its seeds in steers the whole
// run, and a folder's own order changes each time it is made.
void list_seeds(const fs::path& seeds) {
  std::vector<fs::path> files(fs::directory_iterator(seeds), fs::directory_iterator{});
  std::sort(files.begin(), files.end());
  std::ofstream list(seeds.string() + ".list");
  const char* separator = "";
  for (const fs::path& file : files) {
    list << separator << file.string();
    separator = ",";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_seeds ASSETS_DIR SEEDS_DIR\n";
    return 2;
  }
  const fs::path assets = argv[1];
  const fs::path seeds = argv[2];
  fs::remove_all(seeds);
  // Every picture seeds the field's target too: the real field is larger
  // than the fuzzer's longest input, so the sprites' frames are its whole
  // pictures.
  // The pictures at 2 x are the same kind of file as those at 1 x, read by
  // the same door, only larger: they would add runs' time and no new path.
  for (auto entry = fs::recursive_directory_iterator(assets); entry != fs::recursive_directory_iterator(); ++entry) {
    if (entry->is_directory() && entry->path().filename() == "2x") {
      entry.disable_recursion_pending();
      continue;
    }
    if (entry->path().extension() != ".png") continue;
    for (const char* target : {"picture", "field"}) {
      write_seeds(assets, seeds / target, fs::relative(entry->path(), assets).string());
    }
  }
  write_seeds(assets, seeds / "font", "OpenSans-Bold.ttf");
  for (const char* target : {"picture", "field", "font"}) list_seeds(seeds / target);
  return 0;
}
