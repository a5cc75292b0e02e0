# Installs the build into a scratch prefix and checks the layout, then runs a
# probe beside the installed program: it must find the installed message
# library and help file by the path rule, even from a current directory that
# holds look-alikes of both.
#
# -DBUILD_DIR -DWORK_DIR -DPROBE -DPLANTED -DHAS_PROGRAM -DBINDIR -DLIBDIR -DDATADIR -DMANDIR

function(fail)
  message(FATAL_ERROR "install test: ${ARGN}")
endfunction()

set(prefix ${WORK_DIR}/prefix)
set(cwd ${WORK_DIR}/question-set)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${cwd})

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("cmake --install failed (${rc}):\n${out}${err}")
endif()

set(expected
  ${LIBDIR}/libquorle-messages.so
  ${DATADIR}/quorle-help.txt
  ${MANDIR}/man1/quorle.1)
if(HAS_PROGRAM)
  list(APPEND expected ${BINDIR}/quorle)
endif()
foreach(f ${expected})
  if(IS_ABSOLUTE "${f}")
    set(p ${f})
  else()
    set(p ${prefix}/${f})
  endif()
  if(NOT EXISTS ${p})
    fail("missing after install: ${p}")
  endif()
endforeach()
if(HAS_PROGRAM AND NOT IS_ABSOLUTE "${BINDIR}")
  execute_process(COMMAND test -x ${prefix}/${BINDIR}/quorle RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    fail("${prefix}/${BINDIR}/quorle is not executable")
  endif()
endif()

# Look-alikes in the current directory: a library that answers with a marker
# and a help file with a different title.
file(COPY_FILE ${PLANTED} ${cwd}/libquorle-messages.so)
file(WRITE ${cwd}/quorle-help.txt "@topic 75 PLANTED-HELP\nplanted\n")

set(probe ${prefix}/${BINDIR}/messages_probe)
file(MAKE_DIRECTORY ${prefix}/${BINDIR})
file(COPY_FILE ${PROBE} ${probe})
execute_process(COMMAND ${probe} WORKING_DIRECTORY ${cwd}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("the probe failed (${rc}): ${err}")
endif()
set(want "message:ファイルを読み書きできません。許可を確かめ、同じ問題集を開いているほかのプログラムを終了してください。\nhelp:エラー 75：ファイルを読み書きできません\n")
if(NOT out STREQUAL want)
  fail("the installed program does not find its files:\n${out}\nwanted:\n${want}")
endif()

# Look-alikes where the build tree keeps the files, seen from the installed
# program (<bindir>/../messages/): an installed program never looks there.
file(MAKE_DIRECTORY ${prefix}/${BINDIR}/../messages)
file(COPY_FILE ${PLANTED} ${prefix}/${BINDIR}/../messages/libquorle-messages.so)
file(WRITE ${prefix}/${BINDIR}/../messages/quorle-help.txt "@topic 75 PLANTED-HELP\nplanted\n")

# Without the installed library the message is left out; the look-alikes
# are still not taken.
file(REMOVE ${prefix}/${LIBDIR}/libquorle-messages.so)
execute_process(COMMAND ${probe} WORKING_DIRECTORY ${cwd} OUTPUT_VARIABLE out)
if(NOT out MATCHES "^message:\nhelp:エラー 75")
  fail("without the library the probe printed:\n${out}")
endif()
# Nor without the installed help file.
file(REMOVE ${prefix}/${DATADIR}/quorle-help.txt)
execute_process(COMMAND ${probe} WORKING_DIRECTORY ${cwd} OUTPUT_VARIABLE out)
if(NOT out STREQUAL "message:\nhelp:\n")
  fail("without the library and the help file the probe printed:\n${out}")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
