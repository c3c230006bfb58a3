# The armies world's mission script of the test program run twice, each time in a process of its own
# (TEST, the test program, with FILTER): both runs must pass, win the mission and write the same
# event trace and the same summary of the armies (WORK/first.txt, WORK/second.txt).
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
if(NOT first MATCHES "\nevent [0-9]+ mission SUCCESS\n" OR NOT first MATCHES "\nscript armies ")
  message(FATAL_ERROR "the trace holds no script answers:\n${first}")
endif()
if(NOT first STREQUAL second)
  execute_process(COMMAND diff ${WORK}/first.txt ${WORK}/second.txt OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "the two runs differ:\n${difference}")
endif()
