# Makes ja_JP.UTF-8 and ja_JP.EUC-JP in a folder of their own.
#   cmake -DLOCALEDEF=... -DDIR=... -P make_locales.cmake
if(NOT LOCALEDEF)
  message(FATAL_ERROR "localedef is missing (Debian: libc-bin)")
endif()
if(NOT EXISTS /usr/share/i18n/locales/ja_JP)
  message(FATAL_ERROR "the ja_JP locale source is missing (Debian: locales)")
endif()
file(MAKE_DIRECTORY ${DIR})
foreach(charmap UTF-8 EUC-JP)
  if(EXISTS ${DIR}/ja_JP.${charmap}/LC_CTYPE)
    continue()
  endif()
  execute_process(COMMAND ${LOCALEDEF} -i ja_JP -f ${charmap} ${DIR}/ja_JP.${charmap}
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  # localedef warns (status 1) about details of Debian's sources; the
  # locale is made all the same.
  if(NOT EXISTS ${DIR}/ja_JP.${charmap}/LC_CTYPE)
    message(FATAL_ERROR "localedef ja_JP.${charmap} failed (${rc}):\n${err}")
  endif()
endforeach()
