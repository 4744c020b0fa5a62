# A new player's desktop runs under a virtual X server, with a device store of its own: the save record keeps
# the player's control scheme (a new player's is the simple one) however the runs were started, since a
# command-line flag sets the scheme for its run only.
include(${CMAKE_CURRENT_LIST_DIR}/XvfbRun.cmake)
set(home ${OUT}/home)
file(REMOVE_RECURSE ${home})
file(MAKE_DIRECTORY ${home})
set(ENV{XDG_DATA_HOME} ${home}/data)
set(ENV{XDG_CONFIG_HOME} ${home}/config)
# Each run is closed as a player closes the window (SDL turns the interrupt into a quit), after the first
# seconds in which the game does not write the record: those are counted from the game's first frame, which a
# sanitizer build on a busy machine reaches seconds after its start, so the run is given well over them.
foreach(flags "" "--advanced-control" "--simple-control")
  separate_arguments(args UNIX_COMMAND "${flags}")
  run_under_xvfb(rc out log timeout -s INT 15 ${CLIENT} --software ${args})
  if(NOT rc EQUAL 0 AND NOT rc EQUAL 124)
    message(FATAL_ERROR "brasswick ${flags} failed with ${rc}:\n${log}")
  endif()
  if(NOT log MATCHES "Saving all data and send in GPG on Quit")
    message(FATAL_ERROR "brasswick ${flags} did not write the record on quitting:\n${log}")
  endif()
  execute_process(COMMAND ${SIM} save show --data ${home}/data/brasswick --compact
                  OUTPUT_VARIABLE record RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "after brasswick ${flags}: no save record (${rc})")
  endif()
  string(JSON stored GET "${record}" advancedControl)
  if(stored)
    message(FATAL_ERROR "after brasswick ${flags}: the record reads the advanced scheme, not the new player's simple one")
  endif()
  message(STATUS "after brasswick ${flags}: the record keeps the simple scheme")
endforeach()
