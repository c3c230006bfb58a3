# One campaign scenario: the runner passes it. A victory or restore scenario (its name begins "win")
# also shows that its run ends "audit end 0" and that two runs of the game on it print the same
# lines; the others are left at the runner's one run, which keeps the missions' scenarios cheap.
#   -DSCENARIO=<runner> -DGAME=<game program> -DDISC=<disc> -DFILE=<scenario> -DWORK=<scratch folder>
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${SCENARIO} --game ${GAME} --disc ${DISC} --keep ${WORK} ${FILE}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
get_filename_component(stem ${FILE} NAME_WE)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "PASS ${FILE}\n")
  set(kept "")
  if(EXISTS ${WORK}/${stem}.out)
    file(READ ${WORK}/${stem}.out kept)
  endif()
  message(FATAL_ERROR "scenario exit ${rc}:\n${out}${err}\nthe game printed:\n${kept}")
endif()

if(NOT stem MATCHES "^win")
  return()
endif()

# The game's run as the runner starts it, twice.
file(STRINGS ${FILE} world REGEX "^[ \t]*world[ \t]")
file(STRINGS ${FILE} frames REGEX "^[ \t]*frames[ \t]")
string(REGEX REPLACE "^[ \t]*world[ \t]+([^ \t#]+).*" "\\1" world "${world}")
string(REGEX REPLACE "^[ \t]*frames[ \t]+([0-9]+).*" "\\1" frames "${frames}")
# The scenario's own options (plain words: the harness's scenarios name no files).
file(STRINGS ${FILE} option_lines REGEX "^[ \t]*option[ \t]")
set(options "")
foreach(line ${option_lines})
  string(REGEX REPLACE "^[ \t]*option[ \t]+" "" line "${line}")
  string(REGEX REPLACE "[ \t]+" ";" line "${line}")
  list(APPEND options ${line})
endforeach()
foreach(run 1 2)
  execute_process(COMMAND ${GAME} --headless --no-gpu --trace-events --audit-names --disc ${DISC}
      --frames ${frames} --drive ${FILE} ${options} ${world}
    WORKING_DIRECTORY ${WORK} OUTPUT_VARIABLE out${run} RESULT_VARIABLE rc${run})
  if(NOT rc${run} EQUAL 0)
    message(FATAL_ERROR "run ${run}: exit ${rc${run}}")
  endif()
endforeach()
if(NOT out1 MATCHES "\naudit end 0\n$")
  message(FATAL_ERROR "the run does not end 'audit end 0':\n${out1}")
endif()
if(NOT out1 STREQUAL out2)
  file(WRITE ${WORK}/run1.out "${out1}")
  file(WRITE ${WORK}/run2.out "${out2}")
  message(FATAL_ERROR "two runs printed different lines: ${WORK}/run1.out and ${WORK}/run2.out")
endif()
