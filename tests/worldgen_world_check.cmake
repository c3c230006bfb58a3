# Runs the game (GAME with ARGS, which ask for --trace-events and --trace-objects) on a synthetic
# world and checks that exactly the BUILDS lines (whole lines, in order) are its build events, and
# that each of the TRACED patterns (regular expressions of whole lines) is a line of the first
# object trace.
execute_process(COMMAND ${GAME} ${ARGS} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game failed (${rc}):\n${err}")
endif()
string(REGEX MATCHALL "event [0-9]+ build [^\n]*" builds "${out}")
if(NOT builds STREQUAL BUILDS)
  message(FATAL_ERROR "the build events are\n${builds}\nnot\n${BUILDS}")
endif()
string(REGEX MATCH "objects [0-9]+ [0-9]+\n(  [^\n]*\n)*" first "${out}")
if(NOT first)
  message(FATAL_ERROR "no object trace in:\n${out}")
endif()
foreach(pattern ${TRACED})
  if(NOT first MATCHES "\n${pattern}\n")
    message(FATAL_ERROR "no line '${pattern}' in the first trace:\n${first}")
  endif()
endforeach()
