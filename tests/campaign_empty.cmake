# One campaign script on its empty world for a minute of turns: the world's script entry builds the
# script, the drive quits at the start of turn 3600 unless the mission has ended before (a script
# that finds none of its units may well decide the mission at once), the game exits 0, its run ends
# with the name audit's last line, and no sanitizer reports anything.
#   -DGAME=<game program> -DDISC=<disc> -DLEVEL=<level, e.g. tervo1> -DDRIVE=<drive file>
execute_process(COMMAND ${GAME} --headless --no-gpu --trace-events --audit-names --disc ${DISC}
    --frames 3700 --drive ${DRIVE} empty_${LEVEL}.wld
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game exited with ${rc}:\n${err}")
endif()
if(err MATCHES "Sanitizer|runtime error")
  message(FATAL_ERROR "a sanitizer reported:\n${err}")
endif()
if(NOT out MATCHES "\nevent 0 script ${LEVEL}script\n")
  message(FATAL_ERROR "no 'script ${LEVEL}script' line:\n${out}")
endif()
if(NOT out MATCHES "\ndrive 3600 quit\n" AND NOT out MATCHES "\nevent [0-9]+ mission (SUCCESS|FAILURE)\n")
  message(FATAL_ERROR "the run neither reached turn 3600 nor ended its mission:\n${out}")
endif()
if(NOT out MATCHES "\naudit end [0-9]+\n$")
  message(FATAL_ERROR "the run does not end with the audit's last line:\n${out}")
endif()
