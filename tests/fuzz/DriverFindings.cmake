# The fuzz driver on a fuzz entry that fails on purpose (FailingTarget.cpp):
# for each way to fail, it stops with an error, writes the input to an
# artifact file of the right kind and says the file's name; the failure its
# variants find is written the same way, and the same seed finds it again
# under the same name.
#
# cmake -DDRIVER=<program> [-DEMULATOR=<wine or qemu>] -DWORK=<folder> -P DriverFindings.cmake

file(REMOVE_RECURSE ${WORK})
set(failures 0)

# Runs the driver on INPUT (the bytes of an input, or "" for none) with
# the extra ARGS; sets output, result and the artifacts made.
function(run_driver case input)
  set(folder ${WORK}/${case})
  file(MAKE_DIRECTORY ${folder}/corpus ${folder}/artifacts)
  file(WRITE ${folder}/corpus/input "${input}")
  execute_process(COMMAND ${EMULATOR} ${DRIVER} ${ARGN} --artifact-prefix=${folder}/artifacts/ ${folder}/corpus
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  file(GLOB made RELATIVE ${folder}/artifacts ${folder}/artifacts/*)
  set(result "${result}" PARENT_SCOPE)
  set(output "${out}${err}" PARENT_SCOPE)
  set(made "${made}" PARENT_SCOPE)
  set(folder ${folder} PARENT_SCOPE)
endfunction()

function(fails_with case kind input)
  run_driver(${case} "${input}" ${ARGN})
  list(LENGTH made count)
  set(problem "")
  if(result EQUAL 0)
    set(problem "the driver passed")
  elseif(NOT count EQUAL 1 OR NOT made MATCHES "^${kind}-[0-9a-f]+$")
    set(problem "artifacts made: '${made}', one ${kind}-HASH wanted")
  else()
    # The input itself; for a variant, one that holds the byte 0xA5.
    file(READ ${folder}/artifacts/${made} kept)
    file(READ ${folder}/artifacts/${made} kept_hex HEX)
    if(case MATCHES "^variant")
      if(NOT kept_hex MATCHES "^(..)*a5")
        set(problem "the artifact holds '${kept}', which does not fail")
      endif()
    elseif(NOT "${kept}" STREQUAL "${input}")
      set(problem "the artifact holds '${kept}', not the input")
    endif()
    if(NOT problem AND NOT output MATCHES "artifact file [^\n]*${made}")
      set(problem "the output does not name the artifact")
    endif()
  endif()
  if(problem)
    message("FAILED ${case}: ${problem}\n${output}")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
  else()
    message("ok ${case}: ${made}")
  endif()
  set(made "${made}" PARENT_SCOPE)
endfunction()

fails_with(abort crash "abort here")
fails_with(fault crash "fault here")
fails_with(exception crash "throw here")
fails_with(hang timeout "hang here" --timeout=1)
# Found by the variants only; a second run with the same seed finds it under
# the same name.
fails_with(variant crash "plain input" --variants=200000 --seed=5)
set(first "${made}")
fails_with(variant-again crash "plain input" --variants=200000 --seed=5)
if(NOT "${made}" STREQUAL "${first}")
  message("FAILED variant-again: the same seed found '${made}', the first run '${first}'")
  math(EXPR failures "${failures} + 1")
endif()

# And a clean run passes, saying what it ran.
run_driver(clean "plain input" --variants=50 --seed=3)
if(NOT result EQUAL 0 OR NOT output MATCHES "1 inputs and 50 variants \\(seed 3\\) passed")
  message("FAILED clean: ${result}\n${output}")
  math(EXPR failures "${failures} + 1")
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of the driver's cases failed")
endif()
message("the fuzz driver kept every failing input")
