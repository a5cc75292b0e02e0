# Builds one locale for the tests with localedef, and writes beside it a
# stamp that says how that went (the tests read it when the locale is
# missing).
#   cmake -DLOCALEDEF=... -DINPUT=de_DE -DCHARMAP=UTF-8 -DOUT=<dir>/de_DE.UTF-8 -P build_locale.cmake
file(REMOVE_RECURSE ${OUT})
get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
# localedef exits non-zero for mere warnings: what counts is the result.
execute_process(COMMAND ${LOCALEDEF} -i ${INPUT} -f ${CHARMAP} ${OUT}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(EXISTS ${OUT}/LC_CTYPE)
  file(WRITE ${OUT}.stamp "built\n")
else()
  file(WRITE ${OUT}.stamp "localedef -i ${INPUT} -f ${CHARMAP} failed (${status}): ${output}\n")
endif()
