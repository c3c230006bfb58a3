# The object traces of two runs as trace_objects.cmake checks them (the same in both, the first of
# turn FIRST_TURN), and then the hover craft of the demo world: at least MIN_TRACES traces, and in
# every one the player's craft (sequence number SEQ, class CLASS), which nothing drives, rests at X,
# Y, Z: its hover height over the valley.
include(${CMAKE_CURRENT_LIST_DIR}/trace_objects.cmake)
list(LENGTH traces_a count)
if(count LESS MIN_TRACES)
  message(FATAL_ERROR "${count} object traces, not ${MIN_TRACES}, in:\n${a}")
endif()
# A velocity that rounds to nothing may print with a sign.
set(still "-?0\\.00")
set(resting "  ${SEQ} ${CLASS} team [0-9]+ player 0 pos ${X} ${Y} ${Z} vel ${still} ${still} ${still} ")
foreach(trace ${traces_a})
  if(NOT trace MATCHES "${resting}")
    message(FATAL_ERROR "the craft does not rest at ${X} ${Y} ${Z} in:\n${trace}")
  endif()
endforeach()
