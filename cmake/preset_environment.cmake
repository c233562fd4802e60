# Prints a variable of a configure preset's own environment, as
# CMakePresets.json writes it, for a script that runs CMake without the
# preset (scripts/deps, for the page's libraries):
#
#   cmake -DPRESET=NAME -DVARIABLE=NAME -P cmake/preset_environment.cmake
file(READ ${CMAKE_CURRENT_LIST_DIR}/../CMakePresets.json presets)
string(JSON count LENGTH "${presets}" configurePresets)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON name GET "${presets}" configurePresets ${index} name)
  if(name STREQUAL PRESET)
    string(JSON value GET "${presets}" configurePresets ${index} environment ${VARIABLE})
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${value})
    return()
  endif()
endforeach()
message(FATAL_ERROR "CMakePresets.json has no configure preset '${PRESET}'")
