# A profile save cut short on the card loses nothing. On a card that holds a save of "ACE" in slot
# 0, the shell harness saves "BOB" in slot 1 under a card fault (MODE):
#   kill1, kill2  the first (backup) or second (primary) file write stops after 8192 bytes reached
#                 the card and the process kills itself: the run dies by its signal, and savedump
#                 finds both copies loading with "ACE", the backup also with "BOB" when the primary
#                 was the one cut;
#   torn          the second (primary) write goes in place for its first 15222 bytes and the card
#                 then reports removal: the run fails, the primary is torn, the backup loads with
#                 "BOB"; the next run loads the backup without a damaged-save message and its save
#                 makes both copies good.
# Every save image begins with the same bytes: the file lines, banner, icons and palette, then the
# profiles from byte 14916, and slot 0 ("ACE") is the same in both saves. The first byte that
# differs is the first character of slot 1's name at byte 15221, so a tear of 15221 bytes or fewer
# writes back what the file held and leaves it loading; 15222 is the shortest tear that damages it.
# HARNESS, SAVEDUMP, DISC, WORK and MODE come from the test.
set(card ${WORK}/card)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${card})

# Saves NAME in SLOT with the extra arguments; sets status and out in the caller.
function(save_profile name slot)
  execute_process(COMMAND ${HARNESS} --disc ${DISC} --headless --no-gpu --trace-shell --card-dir ${card}
    --frames 700 ${ARGN} profile ${name} ${slot}
    OUTPUT_VARIABLE run_out ERROR_VARIABLE run_err RESULT_VARIABLE run_status)
  set(status "${run_status}" PARENT_SCOPE)
  set(out "${run_out}" PARENT_SCOPE)
  set(err "${run_err}" PARENT_SCOPE)
endfunction()

# Reads slot A with savedump, which must find a copy that loads; sets primary and backup to what it
# printed of each copy.
function(dump_card)
  execute_process(COMMAND ${SAVEDUMP} --card-dir ${card} OUTPUT_VARIABLE dump ERROR_VARIABLE dump_err
    RESULT_VARIABLE dump_status)
  if(NOT dump_status EQUAL 0)
    message(FATAL_ERROR "savedump found no copy that loads (${dump_status}):\n${dump}${dump_err}")
  endif()
  string(FIND "${dump}" "ovkellmar.bak:" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "savedump printed no backup copy:\n${dump}")
  endif()
  string(SUBSTRING "${dump}" 0 ${at} first)
  string(SUBSTRING "${dump}" ${at} -1 second)
  set(primary "${first}" PARENT_SCOPE)
  set(backup "${second}" PARENT_SCOPE)
endfunction()

# Fails unless TEXT (named WHAT) holds, or with NOT lacks, each of the strings after it.
function(expect what text)
  set(negate FALSE)
  foreach(part ${ARGN})
    if(part STREQUAL "NOT")
      set(negate TRUE)
      continue()
    endif()
    string(FIND "${text}" "${part}" at)
    if(negate AND NOT at EQUAL -1)
      message(FATAL_ERROR "${what} holds \"${part}\" and should not:\n${text}")
    elseif(NOT negate AND at EQUAL -1)
      message(FATAL_ERROR "${what} lacks \"${part}\":\n${text}")
    endif()
  endforeach()
endfunction()

save_profile(ACE 0)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the first save of ACE failed (${status}):\n${out}${err}")
endif()

if(MODE MATCHES "^kill([12])$")
  save_profile(BOB 1 --card-fault kill-during-write:${CMAKE_MATCH_1}:8192)
  # A signal's death is a text here (a number would be an exit the program chose).
  if(status MATCHES "^[0-9]+$")
    message(FATAL_ERROR "the run cut at write ${CMAKE_MATCH_1} exited ${status}, not by its signal:\n${out}${err}")
  endif()
  dump_card()
  expect("the primary" "${primary}" ", loads" "slot 0 \"ACE\"" "slot 1 empty")
  if(MODE STREQUAL "kill1")
    expect("the backup" "${backup}" ", loads" "slot 0 \"ACE\"" "slot 1 empty")
  else()
    expect("the backup" "${backup}" ", loads" "slot 0 \"ACE\"" "slot 1 \"BOB\"")
  endif()
elseif(MODE STREQUAL "torn")
  save_profile(BOB 1 --card-fault torn-write:2:15222)
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "the torn save ended ${status}, not 1:\n${out}${err}")
  endif()
  expect("the torn run's trace" "${out}" "card -17")
  dump_card()
  expect("the primary" "${primary}" ", damaged")
  expect("the backup" "${backup}" ", loads" "slot 0 \"ACE\"" "slot 1 \"BOB\"")

  save_profile(CAT 2)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the save after the tear failed (${status}):\n${out}${err}")
  endif()
  expect("the next run's trace" "${out}" "card finish load done" "card finish save done" NOT "card -25")
  dump_card()
  foreach(copy primary backup)
    expect("the ${copy}" "${${copy}}" ", loads" "slot 0 \"ACE\"" "slot 1 \"BOB\"" "slot 2 \"CAT\"")
  endforeach()
else()
  message(FATAL_ERROR "unknown MODE \"${MODE}\"")
endif()
