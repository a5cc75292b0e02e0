# The Debian package, made from a build tree with
#   cpack -G DEB
# (README, "Installing"). It holds what `cmake --install` puts under /usr,
# with the manual page compressed and the package's copyright and changelog
# in /usr/share/doc/quorle (cmake/install_docs.cmake). Its dependencies are
# worked out from its programs and message library by dpkg-shlibdeps.
#
# packaging/deb/changelog gives the package's revision and its maintainer:
# the version of its latest entry must be this project's version and a
# revision, e.g. 1.0-1.

set(quorle_deb_dir ${PROJECT_SOURCE_DIR}/packaging/deb)
file(STRINGS ${quorle_deb_dir}/changelog quorle_deb_entry LIMIT_COUNT 1)
if(NOT quorle_deb_entry MATCHES "^quorle \\(([^()-]+)-([^()-]+)\\) ")
  message(FATAL_ERROR "packaging/deb/changelog: the first line names no version "
                      "\"quorle (VERSION-REVISION) ...\": ${quorle_deb_entry}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/deb/changelog: its latest entry is for ${CMAKE_MATCH_1}, "
                      "the project is ${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION}")
endif()
set(quorle_deb_revision ${CMAKE_MATCH_2})
file(STRINGS ${quorle_deb_dir}/changelog quorle_deb_signature REGEX "^ -- " LIMIT_COUNT 1)
if(NOT quorle_deb_signature MATCHES "^ -- ([^<>]+ <[^<>]+>)  ")
  message(FATAL_ERROR "packaging/deb/changelog: the latest entry has no signature line "
                      "\" -- NAME <ADDRESS>  DATE\"")
endif()
set(quorle_deb_maintainer ${CMAKE_MATCH_1})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${quorle_deb_maintainer})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the question sets of a Japanese riddle quiz")
set(CPACK_PACKAGE_DESCRIPTION
"quorle edits the question sets of a Japanese riddle quiz in a terminal, on
an 80 x 24 character console of its own. A set holds up to 300 questions,
each a question text, five choices and an answer, kept in eight Shift-JIS
(CP932) text files.

Its command-line tools check a set, list its questions, and export it to or
import it from CSV, TSV, JSON, Aiken, GIFT and xlsx workbooks.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_PACKAGE_RELEASE ${quorle_deb_revision})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${quorle_deb_maintainer})
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The completions are read by bash-completion (zsh and fish read theirs
# themselves).
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)

# With the desktop window, two packages from the install's components:
# quorle (the editor, its tools and files; no Qt) and quorle-window (the
# window's program, its desktop entry and icon), which needs quorle of the
# same version and a Japanese font whose double-byte characters are two
# cells wide.
if(QUORLE_WINDOW)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL editor window)
  set(CPACK_DEBIAN_EDITOR_PACKAGE_NAME quorle)
  set(CPACK_DEBIAN_EDITOR_PACKAGE_SUGGESTS bash-completion)
  set(CPACK_DEBIAN_EDITOR_DESCRIPTION
      "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")
  # Each description's first line is its synopsis; CPack would put the
  # project's summary before both.
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
  set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME quorle-window)
  set(CPACK_DEBIAN_WINDOW_PACKAGE_SECTION editors)
  set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS
      "quorle (= ${PROJECT_VERSION}-${quorle_deb_revision}), fonts-ipafont-gothic | fonts-noto-cjk")
  set(CPACK_DEBIAN_WINDOW_DESCRIPTION "riddle quiz editor in a desktop window of its own
quorle-window shows quorle's editor, the same dialogue, in a desktop window
of 80 x 24 character cells instead of a terminal, with the input method's
Japanese typed at the caret and a copy menu for the screen's text and
picture. quorle --window starts it, and so does quorle started from the
desktop's menu.")
endif()

# Read by cpack for each generator: the Debian layout for DEB, and the tools
# the dependencies are worked out with.
configure_file(${PROJECT_SOURCE_DIR}/cmake/cpack_project.cmake.in
               ${CMAKE_BINARY_DIR}/CPackProject.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProject.cmake)

include(CPack)
