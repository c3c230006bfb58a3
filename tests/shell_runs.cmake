# Runs the game (GAME with ARGS, which ask for --trace-shell) twice and checks its shell lines: both
# runs print the same ones, they are exactly EXPECTED (a list of whole lines), and the run went on
# into MISSION.
foreach(run a b)
  execute_process(COMMAND ${GAME} ${ARGS} OUTPUT_VARIABLE out_${run} ERROR_VARIABLE err_${run}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "run ${run} of the game failed (${rc}):\n${err_${run}}")
  endif()
  string(REGEX MATCHALL "shell [0-9]+ [^\n]*" lines_${run} "${out_${run}}")
endforeach()
if(NOT lines_a STREQUAL lines_b)
  message(FATAL_ERROR "two runs traced the shell differently:\n${lines_a}\n---\n${lines_b}")
endif()
if(NOT lines_a STREQUAL EXPECTED)
  message(FATAL_ERROR "the shell traced\n${lines_a}\nnot\n${EXPECTED}")
endif()
string(FIND "${err_a}" "Begin Mission ${MISSION}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the run never began mission ${MISSION}:\n${err_a}")
endif()
