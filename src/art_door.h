// The one door by which outside bytes enter the game: the pictures and the
// font. Every file is opened, checked for its kind, cut-short and bounded
// here, with the bound handed in; and here the picture set is chosen for the
// density the game is drawn at, so that sprites and rules, which ask for
// pictures by folder and number, only ever see their logical sizes.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>
#include <string>
#include <vector>

#include "image.h"
#include "media.h"

// Opens a file for reading, or throws a GameError naming it.
FilePtr open_for_reading(const std::string& path);

// The largest side of any picture the game loads, with room to spare: its
// largest picture is the field at twice the density. A header that declares
// more is a spoiled or foreign file, refused before a pixel is decoded so
// that it cannot fill memory.
inline constexpr int largest_picture_side = 4096;

// What no picture, nor line of text, may exceed, in its own pixels.
struct PictureBound {
  int width = largest_picture_side;
  int height = largest_picture_side;
};

// largest_picture_side, lowered to the renderer's largest texture where that
// is smaller.
PictureBound picture_bound_of(SDL_Renderer* renderer);

// Throws a GameError naming `name` when `what`, width x height pixels, is
// larger than `bound`: the bound on everything the game makes a texture of,
// its pictures and the lines of text it renders.
void check_picture_bound(const PictureBound& bound, const std::string& name, const std::string& what, Sint64 width,
                         Sint64 height);

// How a picture is held once read: at `density` pixels to a logical pixel,
// in the pixel `format` the frame is drawn in.
struct PictureForm {
  int density = 1;
  Uint32 format = default_picture_format;
};

// Reads a PNG from the start of `file`, which stays open, as a picture of
// that form; a picture that is spoiled, cut short, too big or not a whole
// number of logical pixels throws a GameError naming it `name`.
Image read_image(SDL_RWops* file, const std::string& name, const PictureBound& bound, PictureForm form = {});

// Loads a PNG; a missing or unreadable file throws a GameError naming it.
Image load_image(const std::string& path, const PictureBound& bound, PictureForm form = {});

// A font opened at its size times the density, with the name of its file
// for the errors it causes, and the bound on the lines it renders and the
// form they are held in.
struct Font {
  FontPtr face;
  std::string name;
  PictureForm form;
  PictureBound bound;
};

// Opens a TrueType or OpenType font from `file` at `size` logical pixels,
// which the font keeps and closes; any other file, or a spoiled or cut-short
// font, throws a GameError naming it `name`.
Font open_font(FilePtr file, const std::string& name, int size, const PictureBound& bound, PictureForm form = {});

// The densest picture set built.
inline constexpr int densest_pictures = 2;

// The picture set for drawing at `scale` device pixels to a logical pixel:
// the nearest at least as dense, or the densest there is.
int picture_density_for(float scale);

// The densest set below `folder` that is there and no denser than `wanted`:
// the page has only the sets it has fetched. 0 where none is.
int picture_set_there(const std::string& folder, int wanted);

// Where the file `name` (as "Field.png" or "player/0.png") of the art is,
// below its folder, for `density`: the denser sets in folders of their own,
// "2x/Field.png", so that a screen at 1 x needs none of them. The font is
// one file at every density.
std::string art_file_for(const std::string& name, int density);

// The field: the one picture every set has, by which a set is known to be
// there.
inline constexpr const char* field_file = "Field.png";

// "<folder>/<number>.png": the file of frame `number` of a sprite's folder.
std::string frame_file(const std::string& folder, int number);

// The art below a folder, at one density and bound, in one pixel format.
class ArtDoor {
 public:
  // For drawing on `renderer`: the picture set for its scale, held to its
  // largest texture. A denser set that is not there (on the page, until
  // its package has come) gives way to the densest that is; with none
  // there, the set's missing field is the error its first picture reports.
  explicit ArtDoor(SDL_Renderer* renderer, Uint32 format = default_picture_format, std::string folder = "Assets");
  ArtDoor(int density, PictureBound bound, std::string folder = "Assets");
  // The same for the set of `wanted` density: the page's, which follows
  // the screen's density.
  static ArtDoor at_density(SDL_Renderer* renderer, int wanted, Uint32 format, std::string folder = "Assets");

  // A picture by its name below the folder, at its logical size.
  [[nodiscard]] Image picture(const std::string& name) const;
  // "<folder>/0.png" .. "<folder>/<count-1>.png" in number order.
  [[nodiscard]] std::vector<Image> frames(const std::string& folder, int count) const;
  // A font at `size` logical pixels.
  [[nodiscard]] Font font(const std::string& name, int size) const;
  // A width x height picture of one colour, opaque, at this door's density:
  // made here, not read, so that it is copied as the pictures read are.
  [[nodiscard]] Image plain(int width, int height, SDL_Color colour) const;
  // The path of the file `name` at this door's density.
  [[nodiscard]] std::string path_of(const std::string& name) const;
  [[nodiscard]] int density() const { return form_.density; }
  [[nodiscard]] const std::string& folder() const { return folder_; }
  [[nodiscard]] Uint32 format() const { return form_.format; }

 private:
  std::string folder_;
  PictureForm form_;
  PictureBound bound_;
};
