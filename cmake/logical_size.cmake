# The game's logical size, read from its one home, src/logical_size.h, into
# MOWLARK_LOGICAL_WIDTH and MOWLARK_LOGICAL_HEIGHT, for what the build writes
# it into: the page (src/web) and the art (assets), which depend on
# MOWLARK_LOGICAL_SIZE_HEADER.
set(MOWLARK_LOGICAL_SIZE_HEADER ${PROJECT_SOURCE_DIR}/src/logical_size.h)
file(STRINGS ${MOWLARK_LOGICAL_SIZE_HEADER} logical_size_lines REGEX "^inline constexpr int logical_(width|height) = ")
foreach(side width height)
  string(TOUPPER ${side} SIDE)
  if(NOT logical_size_lines MATCHES "inline constexpr int logical_${side} = ([1-9][0-9]*)")
    message(FATAL_ERROR "${MOWLARK_LOGICAL_SIZE_HEADER} defines no logical_${side} as a whole number")
  endif()
  set(MOWLARK_LOGICAL_${SIDE} ${CMAKE_MATCH_1})
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MOWLARK_LOGICAL_SIZE_HEADER})
