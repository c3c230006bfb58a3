# A mission script of the test program run twice, each time in a process of its own (TEST, the test
# program, with FILTER): both runs must pass and write the same event and object traces and the same
# script answers (WORK/first.txt, WORK/second.txt). ANSWERS, a list of regular expressions, finds
# the script's answers in the trace: each must match (by default the demo world's wave script's).
if(NOT DEFINED ANSWERS)
  set(ANSWERS "\nscript wave begun [0-9]+ spawned( [01])+\n")
endif()
file(MAKE_DIRECTORY ${WORK})
foreach(run first second)
  file(REMOVE ${WORK}/${run}.txt)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env KEDO_SCRIPT_RUN_TRACE=${WORK}/${run}.txt
      ${TEST} --gtest_filter=${FILTER}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the ${run} run failed (${result}):\n${out}\n${err}")
  endif()
  if(NOT EXISTS ${WORK}/${run}.txt)
    message(FATAL_ERROR "the ${run} run wrote no trace:\n${out}")
  endif()
endforeach()
file(READ ${WORK}/first.txt first)
file(READ ${WORK}/second.txt second)
foreach(answer IN LISTS ANSWERS)
  if(NOT first MATCHES "${answer}")
    message(FATAL_ERROR "the trace holds no script answers matching '${answer}':\n${first}")
  endif()
endforeach()
if(NOT first STREQUAL second)
  execute_process(COMMAND diff ${WORK}/first.txt ${WORK}/second.txt OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "the two runs differ:\n${difference}")
endif()
