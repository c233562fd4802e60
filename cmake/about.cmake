# What the game says of itself, written once: its summary, its description
# and its keys. The build writes them into every text that says them: the
# Debian package's description, the AppStream file, the menu entry, the
# manual page, the Windows zip's README.txt and the page; README.md, which
# stays hand-written, is checked against them by a test (readme_says_the_game).
# Included by the top CMakeLists.txt and by src/web/stamp_page.cmake.

# A line, lower case, as a package's synopsis and the manual's NAME have it.
set(MOWLARK_SUMMARY "mow the falling logs and ents, and keep the arrow stack clear")

# A paragraph.
set(MOWLARK_DESCRIPTION "You drive a mower along the bottom of an endless lawn; logs and walking \
trees (ents) fall towards you, and every one you run over scores and drops arrows into a stack on \
the left. Clear the stack with W, A, S and D before it fills the strip, while the game gets faster \
with every point.")

# The keys, two items a row: the keys, as they are named on the keyboard,
# and what they do. Closing the window quits, which each text says its way.
set(MOWLARK_KEYS
  "Left, Right" "steer the mower"
  "A, S, D, W" "clear the bottom arrow when it points left, down, right or up")

# Sets `out` to `text` broken into lines of at most `width` characters at
# its spaces, each line after the first begun with `indent`.
function(mowlark_wrap out text width indent)
  # A semicolon of the text would part CMake's list of its words: it is
  # held as a character of the same length that no text has.
  string(ASCII 30 semicolon)
  string(REPLACE ";" "${semicolon}" words "${text}")
  string(REPLACE " " ";" words "${words}")
  set(wrapped "")
  set(line "")
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" length)
    if(line STREQUAL "")
      set(line "${word}")
    elseif(length GREATER width)
      string(APPEND wrapped "${line}\n${indent}")
      set(line "${word}")
    else()
      string(APPEND line " ${word}")
    endif()
  endforeach()
  string(REPLACE "${semicolon}" ";" wrapped "${wrapped}${line}")
  set(${out} "${wrapped}" PARENT_SCOPE)
endfunction()

# The same in the forms the texts take them in.
mowlark_wrap(MOWLARK_DESCRIPTION_WRAPPED "${MOWLARK_DESCRIPTION}" 76 "")
string(SUBSTRING "${MOWLARK_SUMMARY}" 0 1 first)
string(TOUPPER "${first}" first)
string(SUBSTRING "${MOWLARK_SUMMARY}" 1 -1 rest)
set(MOWLARK_SUMMARY_CAPITALISED "${first}${rest}")

# Sets `out` to the rows of the keys, each as `row(ROW KEYS DOES)` writes it
# into ROW, joined by `separator`: the keys in a text's own form.
function(mowlark_keys_written out row separator)
  list(LENGTH MOWLARK_KEYS items)
  math(EXPR last "${items} - 2")
  set(written "")
  foreach(at RANGE 0 ${last} 2)
    math(EXPR does_at "${at} + 1")
    list(GET MOWLARK_KEYS ${at} keys)
    list(GET MOWLARK_KEYS ${does_at} does)
    cmake_language(CALL ${row} line "${keys}" "${does}")
    if(at GREATER 0)
      string(APPEND written "${separator}")
    endif()
    string(APPEND written "${line}")
  endforeach()
  set(${out} "${written}" PARENT_SCOPE)
endfunction()
