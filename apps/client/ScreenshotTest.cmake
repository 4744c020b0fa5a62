# Renders the practice arena twice under a virtual X server, at two moments of a scripted walk, and checks
# the pictures: the window's size, not one flat colour, and the soldier (character 1's body colour) moved.
file(MAKE_DIRECTORY ${OUT})
foreach(frames 90 160)
  execute_process(
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1920x1080x24"
            ${CLIENT} --scenario ${SCENARIO} --frames ${frames} --screenshot ${OUT}/practice_${frames}.png --quiet
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "brasswick --frames ${frames} --screenshot failed with ${rc}")
  endif()
endforeach()
execute_process(
  COMMAND ${CHECK} ${OUT}/practice_90.png ${OUT}/practice_160.png --size 1280 720 --color 6a3fa0 --min-pixels 200
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the screenshots failed the check (${rc})")
endif()
