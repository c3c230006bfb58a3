# The object traces of two runs as trace_objects.cmake checks them (the same in both, the first of
# turn FIRST_TURN), and then the player's hover craft of the demo world (sequence number SEQ, class
# CLASS) driven by the demo pad script: at least MIN_TRACES traces; in every trace up to turn
# REST_UNTIL, before the pad moves, it rests at X, Y, Z (its hover height over the valley); some
# trace shows it at its top speed TOP (metres per second, in hundredths) within 0.1 m/s, and no
# trace shows it faster than that over the ground by more than 0.05 m/s, whatever it is steered.
include(${CMAKE_CURRENT_LIST_DIR}/trace_objects.cmake)
list(LENGTH traces_a count)
if(count LESS MIN_TRACES)
  message(FATAL_ERROR "${count} object traces, not ${MIN_TRACES}, in:\n${a}")
endif()
# A velocity that rounds to nothing may print with a sign.
set(still "-?0\\.00")
set(resting "  ${SEQ} ${CLASS} team [0-9]+ player 0 pos ${X} ${Y} ${Z} vel ${still} ${still} ${still} ")
set(number "(-?[0-9]+)\\.([0-9][0-9])")
math(EXPR topSquared "${TOP} * ${TOP}")
math(EXPR reachedSquared "(${TOP} - 10) * (${TOP} - 10)")
math(EXPR limitSquared "(${TOP} + 5) * (${TOP} + 5)")
set(reached FALSE)
foreach(trace ${traces_a})
  string(REGEX MATCH "^objects ([0-9]+) " _ "${trace}")
  set(turn ${CMAKE_MATCH_1})
  if(turn LESS_EQUAL REST_UNTIL AND NOT trace MATCHES "${resting}")
    message(FATAL_ERROR "the craft does not rest at ${X} ${Y} ${Z} in:\n${trace}")
  endif()
  if(NOT trace MATCHES "  ${SEQ} ${CLASS} [^\n]* vel ${number} ${number} ${number} ")
    message(FATAL_ERROR "no line of the craft in:\n${trace}")
  endif()
  # Hundredths of a metre per second, without the vertical component.
  set(vx "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
  set(vz "${CMAKE_MATCH_5}${CMAKE_MATCH_6}")
  string(REGEX REPLACE "^-?0*([0-9])" "\\1" vx "${vx}")
  string(REGEX REPLACE "^-?0*([0-9])" "\\1" vz "${vz}")
  math(EXPR speedSquared "${vx} * ${vx} + ${vz} * ${vz}")
  if(speedSquared GREATER limitSquared)
    message(FATAL_ERROR "the craft runs faster than its top speed in:\n${trace}")
  endif()
  if(speedSquared GREATER_EQUAL reachedSquared)
    set(reached TRUE)
  endif()
endforeach()
if(NOT reached)
  message(FATAL_ERROR "the craft never reaches its top speed in:\n${traces_a}")
endif()
