# Installs the build into a scratch prefix: the tools' catalogue and the
# bash completion are installed, and the installed program speaks Japanese
# from its own catalogue, from a current directory that holds a look-alike.
#
# -DBUILD_DIR -DWORK_DIR -DLOCALEDIR -DDATADIR -DBINDIR -DLIBDIR -DLOCALES -DMSGFMT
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
foreach(f ${LOCALEDIR}/ja/LC_MESSAGES/quorle.mo ${DATADIR}/bash-completion/completions/quorle
          ${DATADIR}/zsh/vendor-completions/_quorle ${DATADIR}/fish/vendor_completions.d/quorle.fish
          ${DATADIR}/quorle/quorle-set.schema.json)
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

# Where the build tree keeps the tools' program and catalogues, seen from
# the installed programs (<exe>/../messages/): an installed program never
# looks there, even with its own files gone.
set(tools_planted ${prefix}/${LIBDIR}/../messages)
set(program_planted ${prefix}/${BINDIR}/../messages)
file(MAKE_DIRECTORY ${tools_planted}/ja/LC_MESSAGES ${program_planted})
execute_process(COMMAND ${MSGFMT} -o ${tools_planted}/ja/LC_MESSAGES/quorle.mo
                        ${WORK_DIR}/planted.po RESULT_VARIABLE rc)
file(REMOVE ${prefix}/${LOCALEDIR}/ja/LC_MESSAGES/quorle.mo)
execute_process(COMMAND ${CMAKE_COMMAND} -E env LOCPATH=${LOCALES} LC_ALL=ja_JP.UTF-8
                        ${prefix}/${BINDIR}/quorle foo
                WORKING_DIRECTORY ${cwd} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR err MATCHES "PLANTED")
  fail("without its catalogue the installed program said (${rc}):\n${err}")
endif()
file(WRITE ${WORK_DIR}/planted-tools "#!/bin/sh\necho PLANTED-TOOLS\n")
file(COPY_FILE ${WORK_DIR}/planted-tools ${program_planted}/quorle-tools)
file(CHMOD ${program_planted}/quorle-tools PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(REMOVE ${prefix}/${LIBDIR}/quorle-tools)
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${prefix}/${BINDIR}/quorle --version
                WORKING_DIRECTORY ${cwd} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR out MATCHES "PLANTED" OR NOT err MATCHES "not installed beside it")
  fail("without its tools the installed program said (${rc}):\n${out}${err}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
