# Wine, as the tests run Windows programs under it: quiet (no hints on
# stderr), with no offer to fetch Mono or Gecko (the .NET and HTML engines'
# installers a fresh prefix starts), in a prefix that a fixture makes once:
# a fresh prefix takes Wine seconds to make, and goes on setting itself up
# in the background, so that a program started meanwhile may fail to start.
set(MOWLARK_WINE_QUIET WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=d)

# mowlark_add_wine_prefix(FIXTURE PREFIX [PROPERTY VALUE]...): the test
# FIXTURE, which makes the prefix PREFIX and waits until it is quiet. On a
# loaded machine Wine has once failed to make a fresh prefix at its very
# start ("could not load kernel32.dll"), before any program of ours ran: a
# prefix that fails is made once more from nothing, and a second failure
# fails the fixture.
function(mowlark_add_wine_prefix fixture prefix)
  add_test(NAME ${fixture} COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY WINEPREFIX=${prefix} ${MOWLARK_WINE_QUIET}
    sh -c [=[
make_prefix() {
  wineboot --init && wineserver --wait
}
make_prefix || {
  echo "Wine could not make the prefix: once more, from nothing"
  wineserver --kill || true
  wineserver --wait || true
  rm -rf "$WINEPREFIX" && make_prefix
}
]=])
  set_tests_properties(${fixture} PROPERTIES FIXTURES_SETUP ${fixture} TIMEOUT 120 ${ARGN})
endfunction()

# mowlark_under_wine(TEST...): where this build's programs run under Wine
# (MOWLARK_WINE_PREFIX, set by the Windows build that has an emulator), the
# tests run in its prefix once it is made, with no display of the desktop
# they are started from.
function(mowlark_under_wine)
  if(NOT MOWLARK_WINE_PREFIX)
    return()
  endif()
  set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT WINEPREFIX=${MOWLARK_WINE_PREFIX} ${MOWLARK_WINE_QUIET})
  set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT_MODIFICATION DISPLAY=unset:)
  set_property(TEST ${ARGN} APPEND PROPERTY FIXTURES_REQUIRED wine_prefix)
endfunction()
