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
# The rows of its table of keys, in order, as the whitespace folded above
# leaves them.
function(key_in_table row keys does)
  set(${row} "| ${keys} | ${does} |" PARENT_SCOPE)
endfunction()
mowlark_keys_written(rows key_in_table " ")
string(FIND "${readme}" "${rows}" at)
if(at EQUAL -1)
  list(APPEND missing "the rows \"${rows}\" of the keys' table")
endif()
if(missing)
  list(JOIN missing "; " missing)
  message(FATAL_ERROR "${README} does not say ${missing}, as ${ABOUT} does")
endif()
