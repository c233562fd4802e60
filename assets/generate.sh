#!/usr/bin/env bash
# Renders Mowlark's art from assets/art/*.svg.
#
# generate.sh [--all-compressed] [--density N] --size WIDTHxHEIGHT DEST
# renders the game's pictures, those the table below lists, into the folder
# DEST. The size is the game's logical size, which the build reads from
# src/logical_size.h: the field's tile is that size, and the field is as
# wide and twice as high.
# With --density N (2 for a screen at 2 x) the same pictures are rendered
# from the same drawings with N times the pixels each way, into DEST/Nx/.
# A screen at 1 x needs none of them.
# Every sprite's PNG is stored uncompressed and unfiltered: a sprite decodes
# its frames from disk each time one is made, in the middle of play, and such
# a file decodes in half the time of a compressed one. The field is decoded
# once, at start: it is compressed, 0.25 MB in place of 2.7 MB for the page
# to download, for 4 ms more at start. With --all-compressed (the page's
# build) the sprites are compressed too: on a phone's network their 0.2 MB
# cost more than decoding them does. A compressed picture is compressed
# again by zopflipng, whose deflate is some 8 % smaller than zlib's at its
# level 9 and decodes to the same pixels (tests/assets_test.cpp holds each
# picture's decoded pixels to their digest).
#
# generate.sh --list prints the pictures' files, one a line, for the build.
#
# generate.sh --icon DEST SIZE... renders the desktop icon (icon.svg) into
# DEST/SIZE.png, SIZE x SIZE, for each SIZE, compressed by zopflipng.
#
# Needs rsvg-convert (scripts/deps art, or Debian package librsvg2-bin),
# pngcrush and zopflipng (Debian package zopfli). Prints nothing on success.
set -euo pipefail

# The game's pictures, the one list of them: the file, the drawing it is
# rendered from and its logical width and height, in figures or in the
# names of the game's size, which bash's arithmetic reads. The field's
# drawing stacks two copies of its tile (field-tile.svg, rendered first), so
# that the lower half of Field.png equals its upper half pixel for pixel.
pictures=(
  "Field.png      field.svg     logical_width 2*logical_height"
  "player/0.png   player-0.svg  70  100"
  "player/1.png   player-1.svg  70  100"
  "log/0.png      log-0.svg     100 44"
  "ent/0.png      ent-0.svg     80  96"
  "ent/1.png      ent-1.svg     80  96"
  "ent/2.png      ent-2.svg     80  96"
  "ent/3.png      ent-3.svg     80  96"
  "arrows/0.png   arrows-0.svg  64  64"
  "arrows/1.png   arrows-1.svg  64  64"
)
if [[ $* == --list ]]; then
  for picture in "${pictures[@]}"; do echo "${picture%% *}"; done
  exit 0
fi

usage() {
  echo "usage: $0 [--all-compressed] [--density N] --size WIDTHxHEIGHT DEST | $0 --icon DEST SIZE..." >&2
  exit 2
}
icon_sizes=()
sprites=stored
if [[ ${1-} == --all-compressed ]]; then
  sprites=compressed
  shift
fi
density=1
if [[ ${1-} == --density ]]; then
  [[ ${2-} =~ ^[1-9]$ ]] || usage
  density=$2
  shift 2
fi
if [[ ${1-} == --size ]]; then
  [[ ${2-} =~ ^([1-9][0-9]*)x([1-9][0-9]*)$ ]] || usage
  logical_width=${BASH_REMATCH[1]}
  logical_height=${BASH_REMATCH[2]}
  shift 2
elif [[ ${1-} == --icon ]]; then
  [[ $# -ge 3 ]] || usage
  icon_sizes=("${@:3}")
  set -- "$2"
else
  usage
fi
[[ $# -eq 1 && -n $1 ]] || usage
dest=$1
art="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/art"

# The renderer is the one scripts/deps art unpacks, where it has: every
# release of it draws the edges of a picture a little differently, and
# the recorded games hold every build to the same pixels.
rsvg_convert="$art/../../build/deps/art/rsvg-convert"
[[ -x $rsvg_convert ]] || rsvg_convert=rsvg-convert
for tool in "$rsvg_convert":librsvg2-bin pngcrush:pngcrush zopflipng:zopfli; do
  if ! command -v "${tool%%:*}" >/dev/null 2>&1; then
    echo "$0: ${tool%%:*} not found (install ${tool#*:})" >&2
    exit 1
  fi
done

# Reads a PNG's width and height from its header and fails unless they are $2 x $3.
check_size() {
  local png=$1 want_w=$2 want_h=$3 bytes
  bytes=$(od -An -tu1 -j16 -N8 "$png" | tr -s ' \n' ' ')
  read -r w3 w2 w1 w0 h3 h2 h1 h0 <<<"$bytes"
  local w=$(((w3 << 24) | (w2 << 16) | (w1 << 8) | w0))
  local h=$(((h3 << 24) | (h2 << 16) | (h1 << 8) | h0))
  if [[ $w -ne $want_w || $h -ne $want_h ]]; then
    echo "$0: $png is ${w}x${h}, expected ${want_w}x${want_h}" >&2
    exit 1
  fi
}

# rasterise SOURCE.svg WIDTH HEIGHT OUTPUT.png
rasterise() {
  local source=$1 w=$2 h=$3 out=$4
  "$rsvg_convert" --format=png --width="$w" --height="$h" --output="$out" "$source"
  check_size "$out" "$w" "$h"
}

# run TOOL ARG...: runs a tool that reports its work even when all goes
# well, showing the report only on failure.
run() {
  local report
  if ! report=$("$@" 2>&1); then
    echo "$report" >&2
    exit 1
  fi
}

# render SOURCE.svg WIDTH HEIGHT OUTPUT.png [compressed]: rasterise, then
# store uncompressed, or compress at zlib's level 9 and then by zopflipng.
render() {
  local source=$1 w=$2 h=$3 out=$4
  rasterise "$source" "$w" "$h" "$out.rendered"
  # zlib level 0 and filter 0 make a stored file; -noreduce keeps the
  # pixel format that was rendered.
  local storing=(-m 1 -l 0 -f 0)
  [[ ${5-} == compressed ]] && storing=(-l 9)
  run pngcrush -q -force -noreduce "${storing[@]}" "$out.rendered" "$out"
  rm "$out.rendered"
  [[ ${5-} == compressed ]] && recompress "$out"
  return 0
}

# recompress FILE.png: compressed anew by zopflipng, without loss.
recompress() {
  # zopflipng keeps a file already there when it is smaller: none is.
  rm -f "$1.zopfli"
  run zopflipng -y "$1" "$1.zopfli"
  mv "$1.zopfli" "$1"
}

if [[ ${#icon_sizes[@]} -gt 0 ]]; then
  mkdir -p "$dest"
  for size in "${icon_sizes[@]}"; do
    rasterise "$art/icon.svg" "$size" "$size" "$dest/$size.png"
    recompress "$dest/$size.png"
  done
  exit 0
fi

[[ $density -gt 1 ]] && dest="$dest/${density}x"

# The drawings, and the field's tile rendered beside them, in a folder of
# their own.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$art"/*.svg "$work"
render "$art/field-tile.svg" $((logical_width * density)) $((logical_height * density)) "$work/field-tile.png"

for picture in "${pictures[@]}"; do
  read -r file drawing width height <<<"$picture"
  storing=$sprites
  [[ $file == Field.png ]] && storing=compressed
  mkdir -p "$(dirname "$dest/$file")"
  render "$work/$drawing" $((width * density)) $((height * density)) "$dest/$file" "$storing"
done
