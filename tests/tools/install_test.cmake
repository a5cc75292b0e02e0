# Installs the build into a scratch prefix: the tools' catalogue and the
# bash completion are installed, and the installed program speaks Japanese
# from its own catalogue, from a current directory that holds a look-alike.
#
# -DBUILD_DIR -DWORK_DIR -DLOCALEDIR -DDATADIR -DBINDIR -DLOCALES -DMSGFMT
function(fail)
  message(FATAL_ERROR "install test: ${ARGN}")
endfunction()

set(prefix ${WORK_DIR}/prefix)
set(cwd ${WORK_DIR}/question-set)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${cwd}/ja/LC_MESSAGES ${cwd}/locale/ja/LC_MESSAGES)

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("cmake --install failed (${rc}):\n${out}${err}")
endif()
foreach(f ${LOCALEDIR}/ja/LC_MESSAGES/quorle.mo ${DATADIR}/bash-completion/completions/quorle)
  if(NOT EXISTS ${prefix}/${f})
    fail("missing after install: ${prefix}/${f}")
  endif()
endforeach()

# A catalogue of the same name that says something else, where the program
# must not look.
file(WRITE ${WORK_DIR}/planted.po "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\nmsgid \"no tool {1}\"\nmsgstr \"PLANTED {1}\"\n")
foreach(dir ${cwd}/ja/LC_MESSAGES ${cwd}/locale/ja/LC_MESSAGES)
  execute_process(COMMAND ${MSGFMT} -o ${dir}/quorle.mo ${WORK_DIR}/planted.po RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    fail("msgfmt of the look-alike failed")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E env LOCPATH=${LOCALES} LC_ALL=ja_JP.UTF-8
                        ${prefix}/${BINDIR}/quorle foo
                WORKING_DIRECTORY ${cwd} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES "quorle: ツール foo はありません")
  fail("the installed program said (${rc}):\n${err}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
