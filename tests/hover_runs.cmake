# Runs the game (GAME with ARGS, which ask for --trace-objects) twice and checks the hover craft of
# the demo world: both runs trace the same object lines, and in every trace the player's craft
# (sequence number SEQ, class CLASS), which nothing drives, rests at X, Y, Z: its hover height over
# the valley.
execute_process(COMMAND ${GAME} ${ARGS} OUTPUT_VARIABLE a ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game failed (${rc}):\n${err}")
endif()
execute_process(COMMAND ${GAME} ${ARGS} OUTPUT_VARIABLE b RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the second run failed (${rc})")
endif()
string(REGEX MATCHALL "objects [0-9]+ [0-9]+\n(  [^\n]*\n)*" traces_a "${a}")
string(REGEX MATCHALL "objects [0-9]+ [0-9]+\n(  [^\n]*\n)*" traces_b "${b}")
list(LENGTH traces_a count)
if(count LESS MIN_TRACES)
  message(FATAL_ERROR "${count} object traces, not ${MIN_TRACES}, in:\n${a}")
endif()
if(NOT traces_a STREQUAL traces_b)
  message(FATAL_ERROR "two runs traced different objects:\n${traces_a}\n---\n${traces_b}")
endif()
# A velocity that rounds to nothing may print with a sign.
set(still "-?0\\.00")
set(resting "  ${SEQ} ${CLASS} team [0-9]+ player 0 pos ${X} ${Y} ${Z} vel ${still} ${still} ${still} ")
foreach(trace ${traces_a})
  if(NOT trace MATCHES "${resting}")
    message(FATAL_ERROR "the craft does not rest at ${X} ${Y} ${Z} in:\n${trace}")
  endif()
endforeach()
