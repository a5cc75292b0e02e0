# The man page formats without a warning. -DGROFF -DPAGE
execute_process(COMMAND ${GROFF} -k -man -Tutf8 -ww -z ${PAGE}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "groff on ${PAGE} (${rc}):\n${err}")
endif()
