# Part of the install step: the manual page, as it is for `cmake --install`,
# or, when cpack makes the Debian package (QUORLE_DEBIAN_LAYOUT, set by
# CPackProject.cmake), compressed as Debian wants it, with the package's
# copyright file and changelog in the documentation folder.
#
# Set before: QUORLE_SOURCE_DIR QUORLE_PACKAGE_FILES_DIR QUORLE_MANDIR
# QUORLE_DOCDIR QUORLE_GZIP, and QUORLE_DOC_PACKAGE: quorle, or quorle-window
# (its package gets the copyright file and changelog in a folder of its own,
# and no manual page).

function(quorle_install_dir out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

quorle_install_dir(quorle_man1 "${QUORLE_MANDIR}/man1")
set(quorle_window_docs OFF)
if(QUORLE_DOC_PACKAGE STREQUAL "quorle-window")
  set(quorle_window_docs ON)
endif()
if(NOT QUORLE_DEBIAN_LAYOUT AND quorle_window_docs)
  return()
endif()
if(NOT QUORLE_DEBIAN_LAYOUT)
  file(INSTALL DESTINATION "${quorle_man1}" TYPE FILE FILES "${QUORLE_SOURCE_DIR}/docs/quorle.1")
  return()
endif()

if(NOT QUORLE_GZIP)
  message(FATAL_ERROR "the Debian package needs gzip")
endif()
file(MAKE_DIRECTORY "${QUORLE_PACKAGE_FILES_DIR}")
# -n: no name or time stamp in the header, so the same text always gives the
# same bytes.
foreach(pair "docs/quorle.1=quorle.1.gz" "packaging/deb/changelog=changelog.Debian.gz")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 compressed)
  execute_process(COMMAND "${QUORLE_GZIP}" -9nc "${QUORLE_SOURCE_DIR}/${source}"
                  OUTPUT_FILE "${QUORLE_PACKAGE_FILES_DIR}/${compressed}"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip of ${source} failed (${rc})")
  endif()
endforeach()

quorle_install_dir(quorle_doc "${QUORLE_DOCDIR}")
if(quorle_window_docs)
  get_filename_component(quorle_doc "${quorle_doc}" DIRECTORY)
  set(quorle_doc "${quorle_doc}/quorle-window")
else()
  file(INSTALL DESTINATION "${quorle_man1}" TYPE FILE FILES "${QUORLE_PACKAGE_FILES_DIR}/quorle.1.gz")
endif()
file(INSTALL DESTINATION "${quorle_doc}" TYPE FILE
     FILES "${QUORLE_SOURCE_DIR}/packaging/deb/copyright"
           "${QUORLE_PACKAGE_FILES_DIR}/changelog.Debian.gz")
# The package's lintian overrides: what lintian says of it that holds by
# design (packaging/deb/lintian/, each with its reason).
file(INSTALL "${QUORLE_SOURCE_DIR}/packaging/deb/lintian/${QUORLE_DOC_PACKAGE}"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/share/lintian/overrides")
