# Runs the program with VQ_REWIND_SELFTEST=1 and no ROM: it must print the
# self-test's line and end with status 0. Argument: PROG.
execute_process(COMMAND ${CMAKE_COMMAND} -E env VQ_REWIND_SELFTEST=1 ${PROG}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "[rewind] selftest: 0 of 400 checks failed\n" OR NOT out STREQUAL "")
  message(FATAL_ERROR "status ${rc}, stdout [${out}], stderr [${err}]")
endif()
