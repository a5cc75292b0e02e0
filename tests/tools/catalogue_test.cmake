# Every message of the tools' sources has its translation in each catalogue.
#   cmake -DXGETTEXT=... -DMSGCMP=... -DSOURCE_DIR=... -DWORK_DIR=... -DLANGUAGES=... -P catalogue_test.cmake
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -DXGETTEXT=${XGETTEXT} -DSOURCE_DIR=${SOURCE_DIR}
                        -DOUTPUT=${WORK_DIR}/quorle.pot -P ${SOURCE_DIR}/po/extract.cmake
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the messages could not be extracted")
endif()
foreach(lang ${LANGUAGES})
  execute_process(COMMAND ${MSGCMP} ${SOURCE_DIR}/po/${lang}.po ${WORK_DIR}/quorle.pot
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "po/${lang}.po lacks messages of the sources (cmake --build <build> --target quorle-pot merges them in):\n${err}")
  endif()
endforeach()
