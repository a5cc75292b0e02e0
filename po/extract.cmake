# Writes the template of the tools' messages from their sources.
#   cmake -DXGETTEXT=... -DSOURCE_DIR=... -DOUTPUT=... -P extract.cmake
file(GLOB sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/tools/*.cpp)
list(SORT sources)
execute_process(
  COMMAND ${XGETTEXT} --language=C++ --from-code=UTF-8 --keyword=tr
          --add-comments=TRANSLATORS:
          --package-name=quorle --no-location --no-wrap --sort-output --omit-header -o ${OUTPUT} ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "xgettext failed (${rc})")
endif()
