# The training run of the profile-guided build: QUELM reads INPUT (through EMULATOR, if any) and
# writes to LOG; a failure fails the build.
execute_process(COMMAND ${EMULATOR} ${QUELM}
                INPUT_FILE ${INPUT}
                OUTPUT_FILE ${LOG}
                ERROR_FILE ${LOG}.err
                RESULT_VARIABLE result
                TIMEOUT 300)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the training run of ${QUELM} failed (${result}); see ${LOG}")
endif()
