# README.md stays hand-written: this holds it to what the game says of
# itself (cmake/about.cmake), its description and its table of keys, so that
# a change to either that misses the other fails.
# cmake -DREADME=README.md -DABOUT=cmake/about.cmake -P readme_says_the_game.cmake
include(${ABOUT})
file(READ ${README} readme)
string(REGEX REPLACE "[ \n]+" " " readme "${readme}")
set(missing "")
string(FIND "${readme}" "${MOWLARK_DESCRIPTION}" at)
if(at EQUAL -1)
  list(APPEND missing "the description \"${MOWLARK_DESCRIPTION}\"")
endif()
function(find_key_row keys does)
  string(FIND "${readme}" "| ${keys} | ${does} |" at)
  if(at EQUAL -1)
    list(APPEND missing "the row \"| ${keys} | ${does} |\" of the keys' table")
    set(missing "${missing}" PARENT_SCOPE)
  endif()
endfunction()
mowlark_for_each_key(find_key_row)
if(missing)
  list(JOIN missing "; " missing)
  message(FATAL_ERROR "${README} does not say ${missing}, as ${ABOUT} does")
endif()
