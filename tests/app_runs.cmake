# Runs the game (GAME with ARGS) as MODE asks and compares what it prints; WORK is a scratch folder.
# "Turn lines" are the turn checksums; the object and event traces (--trace-objects,
# --trace-events) that ARGS ask for are compared alongside them wherever turn lines are compared.
# Each regular expression of EXPECT_EVENTS must match a whole event line of the first run.
#   repeat:  two runs print the same turn lines
#   journal: a run recorded with --journal-record and replayed with --journal-play print the same
# PAD_SCRIPT, when given, drives pad 0 in every run but a replay, which takes the pads from its
# journal alone.
#   tamper:  a replay of a journal with one byte changed stops with "Journal out of sync"
#   pads:    a run recorded while a pad script moves pad 0 replays, without the script, to the same
#            turn lines, which differ from those of a run with idle pads
#   audible: two runs writing their sound to WAV files print the same turn lines and write the same
#            sound, which holds at least 1,000 samples of 256 or more in magnitude (MIN_TURNS:
#            fewer turn lines are enough for a short run)
set(SCRIPT_ARGS)
if(DEFINED PAD_SCRIPT)
  set(SCRIPT_ARGS --pad-script ${PAD_SCRIPT})
endif()
if(NOT DEFINED MIN_TURNS)
  set(MIN_TURNS 100)
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# out_var: the turn lines; out_var_trace: the object and event trace lines, in order.
function(run_game out_var rc_var err_var)
  execute_process(COMMAND ${GAME} ${ARGS} ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  string(REGEX MATCHALL "turn [0-9]+ checksum [0-9a-f]+" turns "${out}")
  # A leading line break lets every traced line be matched from the start of its line.
  string(REGEX MATCHALL "\nobjects [0-9]+ [0-9]+(\n  [^\n]*)*|\nevent [0-9]+ [^\n]*" trace "\n${out}")
  set(${out_var} "${turns}" PARENT_SCOPE)
  set(${out_var}_trace "${trace}" PARENT_SCOPE)
  set(${rc_var} "${rc}" PARENT_SCOPE)
  set(${err_var} "${err}" PARENT_SCOPE)
endfunction()

# Two runs traced the same objects and events; the expected events are among the first's.
function(expect_same_trace a b what)
  if(NOT a STREQUAL b)
    message(FATAL_ERROR "${what}: the object and event traces differ:\n${a}\n---\n${b}")
  endif()
  foreach(pattern ${EXPECT_EVENTS})
    if(NOT a MATCHES "\n${pattern}(\n|;|$)")
      message(FATAL_ERROR "${what}: no event line matches '${pattern}' in:\n${a}")
    endif()
  endforeach()
endfunction()

function(expect_turns turns rc err what)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what}: the game failed (${rc}):\n${err}")
  endif()
  list(LENGTH turns n)
  if(n LESS MIN_TURNS)
    message(FATAL_ERROR "${what}: only ${n} turn lines")
  endif()
  foreach(line ${turns})
    if(NOT line MATCHES "^turn [0-9]+ checksum [0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]$")
      message(FATAL_ERROR "${what}: malformed line '${line}'")
    endif()
  endforeach()
endfunction()

if(MODE STREQUAL "repeat")
  run_game(a rc_a err_a ${SCRIPT_ARGS})
  run_game(b rc_b err_b ${SCRIPT_ARGS})
  expect_turns("${a}" "${rc_a}" "${err_a}" "first run")
  expect_turns("${b}" "${rc_b}" "${err_b}" "second run")
  if(NOT a STREQUAL b)
    message(FATAL_ERROR "two runs printed different turn checksums")
  endif()
  expect_same_trace("${a_trace}" "${b_trace}" "two runs")
elseif(MODE STREQUAL "audible")
  run_game(a rc_a err_a --audio-out ${WORK}/a.wav)
  run_game(b rc_b err_b --audio-out ${WORK}/b.wav)
  expect_turns("${a}" "${rc_a}" "${err_a}" "first run")
  expect_turns("${b}" "${rc_b}" "${err_b}" "second run")
  if(NOT a STREQUAL b)
    message(FATAL_ERROR "two runs with sound output printed different turn checksums")
  endif()
  expect_same_trace("${a_trace}" "${b_trace}" "two runs with sound output")
  foreach(wav a b)
    file(READ ${WORK}/${wav}.wav head LIMIT 4 HEX)
    if(NOT head STREQUAL "52494646") # "RIFF"
      message(FATAL_ERROR "${wav}.wav is not a WAV file")
    endif()
    # 16-bit little-endian samples after the 44-byte header; a high byte other than 00 and ff is a
    # sample of 256 or more in magnitude.
    file(READ ${WORK}/${wav}.wav data OFFSET 44 HEX)
    string(REGEX MATCHALL "...." samples "${data}")
    list(FILTER samples INCLUDE REGEX "^..([0-9a-e][0-9a-f]|f[0-9a-e])$")
    list(FILTER samples EXCLUDE REGEX "^..00$")
    list(LENGTH samples loud)
    if(loud LESS 1000)
      message(FATAL_ERROR "${wav}.wav is silent: ${loud} loud samples")
    endif()
  endforeach()
  file(SHA256 ${WORK}/a.wav sum_a)
  file(SHA256 ${WORK}/b.wav sum_b)
  if(NOT sum_a STREQUAL sum_b)
    message(FATAL_ERROR "two headless runs wrote different sound")
  endif()
elseif(MODE STREQUAL "journal")
  run_game(a rc_a err_a ${SCRIPT_ARGS} --journal-record ${WORK}/run.journal)
  run_game(b rc_b err_b --journal-play ${WORK}/run.journal)
  expect_turns("${a}" "${rc_a}" "${err_a}" "recorded run")
  expect_turns("${b}" "${rc_b}" "${err_b}" "replayed run")
  if(NOT a STREQUAL b)
    message(FATAL_ERROR "the replay printed other turn checksums than the recording")
  endif()
  expect_same_trace("${a_trace}" "${b_trace}" "recording and replay")
elseif(MODE STREQUAL "tamper")
  run_game(a rc_a err_a --journal-record ${WORK}/run.journal)
  expect_turns("${a}" "${rc_a}" "${err_a}" "recorded run")
  # Change one byte of a recorded sync value in the middle of the journal: the first value record
  # (tag "V", a 4-byte length of 4, big-endian) from the middle on, at its value's last byte. (A byte
  # of a recorded input, such as an idle pad's state, may change nothing that playback can see.)
  file(COPY_FILE ${WORK}/run.journal ${WORK}/tampered.journal)
  file(SIZE ${WORK}/run.journal size)
  math(EXPR half "${size} / 2")
  math(EXPR rest "${size} - ${half}")
  file(READ ${WORK}/run.journal tail OFFSET ${half} LIMIT ${rest} HEX)
  set(from 0)
  set(mid -1)
  while(mid LESS 0)
    string(SUBSTRING "${tail}" ${from} -1 scan)
    string(FIND "${scan}" "5600000004" at)
    if(at LESS 0)
      message(FATAL_ERROR "no sync value in the second half of the journal")
    endif()
    math(EXPR hex "${from} + ${at}")
    math(EXPR odd "${hex} % 2")
    if(odd EQUAL 0)
      math(EXPR mid "${half} + ${hex} / 2 + 8")
    else()
      math(EXPR from "${hex} + 1")
    endif()
  endwhile()
  file(READ ${WORK}/run.journal byte OFFSET ${mid} LIMIT 1 HEX)
  if(byte STREQUAL "ff")
    set(other "\\000")
  else()
    set(other "\\377")
  endif()
  execute_process(COMMAND sh -c "printf '${other}' | dd of=${WORK}/tampered.journal bs=1 seek=${mid} conv=notrunc 2>/dev/null"
    RESULT_VARIABLE rc_dd)
  file(SIZE ${WORK}/tampered.journal size_t)
  if(NOT rc_dd EQUAL 0 OR NOT size_t EQUAL size)
    message(FATAL_ERROR "could not change the journal copy")
  endif()
  run_game(b rc_b err_b --journal-play ${WORK}/tampered.journal)
  if(rc_b EQUAL 0 OR NOT err_b MATCHES "Journal out of sync")
    message(FATAL_ERROR "a tampered journal did not stop the run (${rc_b}):\n${err_b}")
  endif()
elseif(MODE STREQUAL "pads")
  # Pad 0: the stick pushed about and buttons pressed and let go over the first seconds; pad 1's
  # C-stick and triggers.
  file(WRITE ${WORK}/pads.txt "# read pad fields
0 0 stick=0,0
20 0 buttons=A stick=100,0
60 0 buttons= stick=0,-100
90 0 buttons=X+B stick=-90,90 cstick=30,-30 triggers=200,0
90 1 cstick=0,127 triggers=0,255
150 0 buttons=START stick=0,0
180 0 buttons= cstick=0,0 triggers=0,0
")
  run_game(idle rc_i err_i)
  run_game(a rc_a err_a --pad-script ${WORK}/pads.txt --journal-record ${WORK}/run.journal)
  run_game(b rc_b err_b --journal-play ${WORK}/run.journal)
  expect_turns("${idle}" "${rc_i}" "${err_i}" "idle run")
  expect_turns("${a}" "${rc_a}" "${err_a}" "recorded run with pad input")
  expect_turns("${b}" "${rc_b}" "${err_b}" "replayed run")
  if(a STREQUAL idle)
    message(FATAL_ERROR "the pad script changed no turn checksum: the pads did not reach the game")
  endif()
  if(NOT a STREQUAL b)
    message(FATAL_ERROR "the replay printed other turn checksums than the recording with pad input")
  endif()
  expect_same_trace("${a_trace}" "${b_trace}" "recording with pad input and replay")
else()
  message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()
