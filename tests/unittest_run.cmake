# The developer's unit-test world run headless (GAME on the demo disc DISC): the run ends well and
# its debug output holds the report block with four numbers, in kilobytes with one decimal.
execute_process(COMMAND ${GAME} --disc ${DISC} --headless --no-gpu --frames 30 unittest.wld
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the run failed (${rc}):\n${out}\n${err}")
endif()
set(number "-?[0-9]+\\.[0-9]")
if(NOT err MATCHES "UNITTEST OUTPUT BEGIN\n${number}\t${number}\t${number}\t${number}\nUNITTEST OUTPUT END\n")
  message(FATAL_ERROR "no report block on the debug output:\n${err}")
endif()
