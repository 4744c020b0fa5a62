# Renders the practice arena twice under a virtual X server, at two moments of a scripted walk, and checks
# the pictures: the window's size, not one flat colour, and the soldier (character 1's body colour) moved.
# Then the same walk with the widget showcase over it: its health bar (the fill's red) is drawn and grows.
file(MAKE_DIRECTORY ${OUT})
foreach(run "practice" "widgets")
  set(extra "")
  if(run STREQUAL "widgets")
    set(extra "--widget-demo")
  endif()
  foreach(frames 90 160)
    execute_process(
      COMMAND ${XVFB_RUN} -a -s "-screen 0 1920x1080x24"
              ${CLIENT} --scenario ${SCENARIO} --frames ${frames} --screenshot ${OUT}/${run}_${frames}.png --quiet ${extra}
      RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "brasswick --frames ${frames} --screenshot ${extra} failed with ${rc}")
    endif()
  endforeach()
endforeach()
execute_process(
  COMMAND ${CHECK} ${OUT}/practice_90.png ${OUT}/practice_160.png --size 1280 720 --color 6a3fa0 --min-pixels 200
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the screenshots failed the check (${rc})")
endif()
execute_process(
  COMMAND ${CHECK} ${OUT}/widgets_90.png ${OUT}/widgets_160.png --size 1280 720 --color ff2e2e --min-pixels 1000
          --min-shift 20
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the widget screenshots failed the check (${rc})")
endif()
