# cmake -DFUZZER=<binary> -DCORPUS=<stored corpus> -DWORK=<folder in the build tree> -DRUNS=<n>
#       [-DDICT=<dictionary, used when it exists>] -P replay.cmake
# Replays the stored corpus, then runs a fixed number of inputs from a fixed
# seed. It works on a fresh copy so that earlier runs' finds do not change
# this run; the stored corpus is only read. What else would make two runs
# differ is off: compare operands (pointers among them, so they follow
# address randomisation) steering mutations, and the once-a-second allocator
# purge and corpus reload.
foreach(var FUZZER CORPUS WORK RUNS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "replay.cmake: ${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/artifacts)
file(GLOB stored ${CORPUS}/*)
file(COPY ${stored} DESTINATION ${WORK}/corpus)

set(dict)
if(DICT AND EXISTS ${DICT})
  set(dict -dict=${DICT})
endif()

execute_process(
  COMMAND ${FUZZER} -seed=1 -runs=${RUNS} -use_cmp=0 -purge_allocator_interval=-1 -reload=0
          -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 ${dict}
          -artifact_prefix=${WORK}/artifacts/ ${WORK}/corpus
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${rc}); the input is in ${WORK}/artifacts")
endif()
