# run_under_xvfb(<rc-var> <stdout-var> <stderr-var> <command>...): runs the command on a virtual X server of its
# own and gives back the command's exit code, not xvfb-run's (which also fails when its own clean-up does,
# as happens with several servers starting and stopping at once).
function(run_under_xvfb rc_var out_var err_var)
  execute_process(
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1920x1080x24" sh -c "\"$@\"; echo \"exit status $?\" >&2" sh ${ARGN}
    OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX MATCHALL "exit status [0-9]+" statuses "${err}")
  if(statuses)
    list(GET statuses -1 last)
    string(REGEX REPLACE "exit status " "" rc "${last}")
  else()
    set(rc "none (the virtual X server did not run it)")
  endif()
  set(${rc_var} "${rc}" PARENT_SCOPE)
  set(${out_var} "${out}" PARENT_SCOPE)
  set(${err_var} "${err}" PARENT_SCOPE)
endfunction()
