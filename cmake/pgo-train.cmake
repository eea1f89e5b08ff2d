# The training run of the profile-guided build: QUELM reads each file of the folder INPUTS in the
# order of their names (through EMULATOR, if any), one run a file, and writes to LOG.N; a failure
# fails the build. A run a file, because perft reads the input while it counts: a perft ends its
# file, and the run ends with the input.
file(GLOB inputs ${INPUTS}/*.txt)
list(SORT inputs)
set(n 0)
foreach(input IN LISTS inputs)
    math(EXPR n "${n} + 1")
    execute_process(COMMAND ${EMULATOR} ${QUELM}
                    INPUT_FILE ${input}
                    OUTPUT_FILE ${LOG}.${n}
                    ERROR_FILE ${LOG}.${n}.err
                    RESULT_VARIABLE result
                    TIMEOUT 300)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "the training run of ${QUELM} on ${input} failed (${result}); see ${LOG}.${n}")
    endif()
endforeach()
