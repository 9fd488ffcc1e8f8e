# Plays one replay script twice and checks that both runs print the same
# digests, that they match the recorded ones, and that the run got into
# play and fired both shots.
#
#   cmake -DREPLAY=exe -DSCRIPT=file.txt -DRECORDED=file.digest [-DRECORD=ON]
#         [-DACTUAL=where-to-keep-a-differing-run] -P check_replay.cmake
#
# With RECORD=ON it writes the run's output to RECORDED instead, which is
# how the recorded digests are made again after an intended change.

foreach(var REPLAY SCRIPT RECORDED)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

function(play out_var)
  execute_process(COMMAND ${REPLAY} --seed 1 ${SCRIPT}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "zandrel-replay ${SCRIPT} failed (${rc}):\n${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

play(first)

if(RECORD)
  file(WRITE ${RECORDED} "${first}")
  message(STATUS "Recorded ${RECORDED}")
  return()
endif()

play(second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "Two runs of ${SCRIPT} with the same seed printed different digests")
endif()

if(first MATCHES "\n!! tick")
  string(REGEX MATCHALL "\n!! [^\n]*" broken "${first}")
  message(FATAL_ERROR "The world broke an invariant:${broken}")
endif()
foreach(needed "level [0-9]+ set up" "\nspread_shots [1-9]" "\nprecise_shots [1-9]" "\nplay_ticks [^\n]*:[1-9]")
  if(NOT first MATCHES "${needed}")
    message(FATAL_ERROR "The replay of ${SCRIPT} never reached '${needed}'")
  endif()
endforeach()

file(READ ${RECORDED} recorded)
if(NOT first STREQUAL recorded)
  if(ACTUAL)
    file(WRITE ${ACTUAL} "${first}")
    set(where "This run is in ${ACTUAL}; compare with diff.")
  endif()
  message(FATAL_ERROR "The digests of ${SCRIPT} differ from ${RECORDED}. ${where}\n"
    "If the change is intended, record them again: "
    "cmake --build <build> --target zandrel_replay_record")
endif()
