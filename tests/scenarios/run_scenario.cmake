# Runs one scenario script through the program, headless on a fresh save, and compares what it
# prints with the script's .expected file.
file(REMOVE_RECURSE ${DATA_DIR})
execute_process(COMMAND ${PROGRAM} --headless --data-dir ${DATA_DIR} --script ${SCRIPT}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SCRIPT} ended with status ${status}:\n${err}\n${out}")
endif()
file(READ ${EXPECTED} want)
if(NOT out STREQUAL want)
  message(FATAL_ERROR "${SCRIPT} printed:\n${out}\nbut ${EXPECTED} says:\n${want}")
endif()
