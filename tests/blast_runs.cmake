# The demo world driven by the demo pad script (GAME with ARGS, which ask for the event trace): each
# press of the secondary trigger makes the player's craft (sequence number SHOOTER) throw one shot of
# every class in SHOTS, and PRESSES presses throw that many of each.
execute_process(COMMAND ${GAME} ${ARGS} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the game failed (${result}):\n${err}")
endif()
foreach(shot ${SHOTS})
  string(REGEX MATCHALL "\nevent [0-9]+ shot ${SHOOTER} ${shot}\n" thrown "${out}")
  list(LENGTH thrown count)
  if(NOT count EQUAL PRESSES)
    string(REGEX MATCHALL "event [0-9]+ shot [^\n]*" all "${out}")
    message(FATAL_ERROR "${count} shots of ${shot}, not ${PRESSES}, in:\n${all}")
  endif()
endforeach()
