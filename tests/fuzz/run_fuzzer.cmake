# Runs one fuzz target for RUNS inputs from the seeds, with a fixed random seed, in a fresh
# work corpus under WORK; a failing input is kept there and named in the output.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
set(options -runs=${RUNS} -seed=1 -max_len=${MAX_LEN} -timeout=60 -artifact_prefix=${WORK}/ -print_final_stats=1)
if(DICTIONARY)
    list(APPEND options -dict=${DICTIONARY})
endif()
execute_process(
    COMMAND ${FUZZER} ${options} ${WORK}/corpus ${SEEDS}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(GLOB failing ${WORK}/crash-* ${WORK}/leak-* ${WORK}/timeout-* ${WORK}/oom-*)
    message(FATAL_ERROR "${FUZZER} failed (${result}); failing input: ${failing}")
endif()
