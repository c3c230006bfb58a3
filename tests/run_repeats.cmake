# A headless run of a test program (TEST, with FILTER) made twice, each time in a process of its
# own: both runs must pass and write the same traces (WORK/first.txt, WORK/second.txt), holding a
# line that starts with ANSWERS (what the run's mission script saw).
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
string(FIND "${first}" "\n${ANSWERS} " found)
if(found EQUAL -1)
  message(FATAL_ERROR "the trace holds no line starting '${ANSWERS}':\n${first}")
endif()
if(NOT first STREQUAL second)
  execute_process(COMMAND diff ${WORK}/first.txt ${WORK}/second.txt OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "the two runs differ:\n${difference}")
endif()
