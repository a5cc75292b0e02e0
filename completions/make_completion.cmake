# The completion with @QUORLE_FORMATS@ made the names the program prints.
#   cmake -DNAMES=<program> -DIN=quorle.in -DOUT=quorle -P make_completion.cmake
execute_process(COMMAND ${NAMES} OUTPUT_VARIABLE QUORLE_FORMATS RESULT_VARIABLE rc
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0 OR QUORLE_FORMATS STREQUAL "")
  message(FATAL_ERROR "${NAMES} printed no formats (${rc})")
endif()
configure_file(${IN} ${OUT} @ONLY)
