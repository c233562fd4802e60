# Finishes a page folder once the game is linked into it: places the page, its
# scripts, service worker, manifest, arrow picture and icons beside the game,
# and writes the game's logical size, the list of the page's files and the
# build's name into the page and the worker. The name is a digest of every
# file the worker keeps, so any change to any of them is a new build; beside
# it, the densities of the picture sets, which the page and the worker name
# their packages by.
#
# cmake -DSOURCE=src/web "-DSCRIPTS=page_touch.js ..." -DARROW=arrows-0.svg -DPICTURE_SETS=DIR
#   "-DDENSITIES=1 2" -DICONS=DIR "-DICON_SIZES=48 192 ..." -DLOGICAL_WIDTH=600 -DLOGICAL_HEIGHT=750
#   -DABOUT=cmake/about.cmake -DPAGE=DIR -P stamp_page.cmake
# SCRIPTS are the page's own modules, in SOURCE. PICTURE_SETS holds each
# density's package and loader, mowlark-<density>x.data and .js.
foreach(variable SOURCE SCRIPTS ARROW PICTURE_SETS DENSITIES ICONS ICON_SIZES LOGICAL_WIDTH LOGICAL_HEIGHT ABOUT PAGE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "stamp_page.cmake needs -D${variable}=")
  endif()
endforeach()

separate_arguments(SCRIPTS)
foreach(name mowlark.webmanifest ${SCRIPTS})
  file(COPY_FILE ${SOURCE}/${name} ${PAGE}/${name} ONLY_IF_DIFFERENT)
endforeach()
file(COPY_FILE ${ARROW} ${PAGE}/arrow.svg ONLY_IF_DIFFERENT)
separate_arguments(DENSITIES)
string(JOIN " " densities ${DENSITIES})
set(picture_sets "")
foreach(density ${DENSITIES})
  foreach(name mowlark-${density}x.data mowlark-${density}x.js)
    file(COPY_FILE ${PICTURE_SETS}/${name} ${PAGE}/${name} ONLY_IF_DIFFERENT)
    list(APPEND picture_sets ${PAGE}/${name})
  endforeach()
endforeach()
file(MAKE_DIRECTORY ${PAGE}/icons)
separate_arguments(ICON_SIZES)
set(icons "")
foreach(size ${ICON_SIZES})
  file(COPY_FILE ${ICONS}/${size}.png ${PAGE}/icons/${size}.png ONLY_IF_DIFFERENT)
  list(APPEND icons icons/${size}.png)
endforeach()

# The page's files, which every screen needs and the worker keeps, by their
# names on the page: the one list of them, which the worker is given and the
# build's name digests. The picture sets are apart: a screen fetches its own.
set(page_files mowlark.html mowlark.js mowlark.wasm mowlark.data mowlark.webmanifest arrow.svg ${SCRIPTS} ${icons})
list(TRANSFORM page_files PREPEND "\"" OUTPUT_VARIABLE quoted_page_files)
list(TRANSFORM quoted_page_files APPEND "\"")
string(JOIN ", " page_files_for_script ${quoted_page_files})

# emscripten's packer names each package with a random identifier, which
# only its cache in the browser (not used here) reads: the package's digest
# stands in for it, so that the same pictures make the same loader.
function(name_package_by_content loader package)
  file(SHA256 ${package} digest)
  string(REGEX REPLACE "^(........)(....)(....)(....)(............).*$" "\\1-\\2-\\3-\\4-\\5" uuid ${digest})
  file(READ ${loader} text)
  string(REGEX REPLACE "\"package_uuid\": ?\"[0-9a-f-]+\"" "\"package_uuid\":\"${uuid}\"" named "${text}")
  if(NOT named STREQUAL text)
    file(WRITE ${loader} "${named}")
  endif()
endfunction()
name_package_by_content(${PAGE}/mowlark.js ${PAGE}/mowlark.data)
foreach(density ${DENSITIES})
  name_package_by_content(${PAGE}/mowlark-${density}x.js ${PAGE}/mowlark-${density}x.data)
endforeach()

# The page and the worker with the game's logical size written in: the
# canvas's, and the canvas's width where its height bounds it, in percent of
# that height (80 for 600 x 750), rounded down to a hundredth so that the
# canvas never overflows its box.
math(EXPR hundredths "10000 * ${LOGICAL_WIDTH} / ${LOGICAL_HEIGHT}")
math(EXPR whole "${hundredths} / 100")
math(EXPR two_digits "${hundredths} % 100 + 100")
string(SUBSTRING ${two_digits} 1 2 two_digits)
string(REGEX REPLACE "\\.?0+$" "" width_percent_of_height "${whole}.${two_digits}")
# The game's keys as the page shows them: each key on a key cap, the cursor
# keys as arrows.
include(${ABOUT})
function(key_on_page row keys does)
  string(REPLACE ", " ";" caps "${keys}")
  list(TRANSFORM caps REPLACE "^Left$" "←")
  list(TRANSFORM caps REPLACE "^Right$" "→")
  list(TRANSFORM caps PREPEND "<kbd>")
  list(TRANSFORM caps APPEND "</kbd>")
  string(JOIN " " caps ${caps})
  set(${row} "${caps} ${does}." PARENT_SCOPE)
endfunction()
mowlark_keys_written(keys_html key_on_page " ")

foreach(name mowlark.html mowlark-worker.js)
  file(READ ${SOURCE}/${name} text)
  string(REPLACE "@MOWLARK_KEYS_HTML@" "${keys_html}" text "${text}")
  string(REPLACE "@MOWLARK_LOGICAL_WIDTH@" ${LOGICAL_WIDTH} text "${text}")
  string(REPLACE "@MOWLARK_LOGICAL_HEIGHT@" ${LOGICAL_HEIGHT} text "${text}")
  string(REPLACE "@MOWLARK_WIDTH_PERCENT_OF_HEIGHT@" ${width_percent_of_height} text "${text}")
  string(REPLACE "@MOWLARK_PAGE_FILES@" "${page_files_for_script}" text "${text}")
  set(sized_${name} "${text}")
endforeach()

# The files the worker keeps (the page's and the picture sets) and the worker
# itself, the page and the worker as sized.
string(SHA256 digests "${sized_mowlark-worker.js}")
foreach(name ${page_files})
  if(name STREQUAL "mowlark.html")
    string(SHA256 digest "${sized_${name}}")
  else()
    file(SHA256 ${PAGE}/${name} digest)
  endif()
  string(APPEND digests ${digest})
endforeach()
foreach(file ${picture_sets})
  file(SHA256 ${file} digest)
  string(APPEND digests ${digest})
endforeach()
string(SHA256 build "${digests}")
string(SUBSTRING ${build} 0 16 build)

foreach(name mowlark.html mowlark-worker.js)
  string(REPLACE "@MOWLARK_BUILD@" ${build} text "${sized_${name}}")
  string(REPLACE "@MOWLARK_PICTURE_SETS@" "${densities}" text "${text}")
  file(WRITE ${PAGE}/${name} "${text}")
endforeach()
