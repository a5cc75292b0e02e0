# Installation: `cmake --install <build> [--prefix <dir>]` puts
#   <bindir>/quorle
#   <libdir>/quorle/quorle-tools            (run by quorle with arguments)
#   <libdir>/quorle/quorle-window           (QUORLE_WINDOW: quorle --window)
#   <datadir>/applications/quorle.desktop, <datadir>/icons/hicolor/scalable/apps/quorle.svg
#                                           (QUORLE_WINDOW)
#   <libdir>/quorle/libquorle-messages.so
#   <datadir>/quorle/quorle-help.txt
#   <mandir>/man1/quorle.1            (quorle.1.gz in the Debian package)
#   <localedir>/ja/LC_MESSAGES/quorle.mo
#   <datadir>/bash-completion/completions/quorle
#   <datadir>/zsh/vendor-completions/_quorle, <datadir>/fish/vendor_completions.d/quorle.fish
#   <datadir>/quorle/quorle-set.schema.json   (the JSON form's schema)
#   <docdir>/copyright, changelog.Debian.gz   (the Debian package only)
# under the prefix. The installed programs find their files from their
# own location, so the folders are compiled in relative to the folder of
# each executable, and an install under another prefix still works.

include(${CMAKE_CURRENT_LIST_DIR}/install_dirs.cmake)

# Two components, one Debian package each (cmake/package.cmake): the editor
# with its tools and files, and the desktop window, which alone brings Qt.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME editor)

# The path from one install directory to another. Relative paths are taken
# as relative to a common root, so the result holds for any prefix; absolute
# install dirs are used as given.
function(quorle_path_between out from to)
  set(root /quorle-prefix)
  foreach(d from to)
    set(p ${${d}})
    if(NOT IS_ABSOLUTE "${p}")
      set(p ${root}/${p})
    endif()
    set(${d}_path ${p})
  endforeach()
  file(RELATIVE_PATH rel ${from_path} ${to_path})
  set(${out} ${rel} PARENT_SCOPE)
endfunction()

quorle_path_between(quorle_libdir_from_bindir ${CMAKE_INSTALL_BINDIR} ${QUORLE_INSTALL_LIBDIR})
quorle_path_between(quorle_datadir_from_bindir ${CMAKE_INSTALL_BINDIR} ${QUORLE_INSTALL_DATADIR})
# The tools' program lies in the library folder; its catalogues, from there.
quorle_path_between(quorle_localedir_from_toolsdir ${QUORLE_INSTALL_LIBDIR}
                    ${CMAKE_INSTALL_LOCALEDIR})

set_property(SOURCE ${PROJECT_SOURCE_DIR}/runtime/message_library.cpp
  DIRECTORY ${PROJECT_SOURCE_DIR}/runtime
  APPEND PROPERTY COMPILE_DEFINITIONS "QUORLE_LIBDIR_FROM_BINDIR=\"${quorle_libdir_from_bindir}\"")
# The build tree, for the build's own programs to find their files there
# (runtime/message_library.h, isInBuildTree); installed copies never do.
file(REAL_PATH ${CMAKE_BINARY_DIR} quorle_build_tree)
set_property(SOURCE ${PROJECT_SOURCE_DIR}/runtime/message_library.cpp
  DIRECTORY ${PROJECT_SOURCE_DIR}/runtime
  APPEND PROPERTY COMPILE_DEFINITIONS "QUORLE_BUILD_TREE=\"${quorle_build_tree}\"")
set_property(SOURCE ${PROJECT_SOURCE_DIR}/console/help_file.cpp
  DIRECTORY ${PROJECT_SOURCE_DIR}/console
  APPEND PROPERTY COMPILE_DEFINITIONS "QUORLE_DATADIR_FROM_BINDIR=\"${quorle_datadir_from_bindir}\"")
# quorle-window lies in the library folder too; the help file, from there.
quorle_path_between(quorle_datadir_from_windowdir ${QUORLE_INSTALL_LIBDIR} ${QUORLE_INSTALL_DATADIR})
set_property(SOURCE ${PROJECT_SOURCE_DIR}/app/window_main.cpp
  DIRECTORY ${PROJECT_SOURCE_DIR}/app
  APPEND PROPERTY COMPILE_DEFINITIONS "QUORLE_DATADIR_FROM_WINDOWDIR=\"${quorle_datadir_from_windowdir}\"")
set_property(SOURCE ${PROJECT_SOURCE_DIR}/tools/i18n.cpp
  DIRECTORY ${PROJECT_SOURCE_DIR}/tools
  APPEND PROPERTY COMPILE_DEFINITIONS "QUORLE_LOCALEDIR_FROM_TOOLSDIR=\"${quorle_localedir_from_toolsdir}\"")

# A stripped install (the package's) also drops the compilers' .comment
# section: the files say nothing of how they were built.
find_program(QUORLE_OBJCOPY NAMES objcopy)
function(quorle_install_binary target kind dir component)
  install(TARGETS ${target} ${kind} DESTINATION ${dir} COMPONENT ${component})
  if(NOT QUORLE_OBJCOPY)
    return()
  endif()
  if(IS_ABSOLUTE "${dir}")
    set(file "\$ENV{DESTDIR}${dir}/$<TARGET_FILE_NAME:${target}>")
  else()
    set(file "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dir}/$<TARGET_FILE_NAME:${target}>")
  endif()
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${QUORLE_OBJCOPY}\" --remove-section=.comment \"${file}\"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR \"objcopy of ${file} failed\")
  endif()
endif()" COMPONENT ${component})
endfunction()

quorle_install_binary(quorle RUNTIME ${CMAKE_INSTALL_BINDIR} editor)
quorle_install_binary(quorle-tools RUNTIME ${QUORLE_INSTALL_LIBDIR} editor)
quorle_install_binary(quorle_messages LIBRARY ${QUORLE_INSTALL_LIBDIR} editor)
install(FILES ${PROJECT_SOURCE_DIR}/messages/quorle-help.txt DESTINATION ${QUORLE_INSTALL_DATADIR})
# The manual page, and for a Debian package its copyright and changelog
# (cmake/install_docs.cmake).
find_program(QUORLE_GZIP gzip)
install(CODE "set(QUORLE_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
set(QUORLE_PACKAGE_FILES_DIR \"${CMAKE_BINARY_DIR}/package-files\")
set(QUORLE_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
set(QUORLE_DOCDIR \"${CMAKE_INSTALL_DOCDIR}\")
set(QUORLE_GZIP \"${QUORLE_GZIP}\")" ALL_COMPONENTS)
install(CODE "set(QUORLE_DOC_PACKAGE quorle)")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install_docs.cmake)
install(FILES ${QUORLE_COMPLETION}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${QUORLE_ZSH_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${QUORLE_FISH_COMPLETION}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
# The JSON form's schema, which the manual page names.
install(FILES ${PROJECT_SOURCE_DIR}/docs/quorle-set.schema.json DESTINATION ${QUORLE_INSTALL_DATADIR})
foreach(catalogue ${QUORLE_CATALOGUES})
  get_filename_component(lang_dir ${catalogue} DIRECTORY)
  get_filename_component(lang_dir ${lang_dir} DIRECTORY)
  get_filename_component(lang ${lang_dir} NAME)
  install(FILES ${catalogue} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES)
endforeach()

if(QUORLE_WINDOW)
  quorle_install_binary(quorle-window RUNTIME ${QUORLE_INSTALL_LIBDIR} window)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/desktop/quorle.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/desktop/quorle.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT window)
  # Its own copyright file and changelog in the Debian package.
  install(CODE "set(QUORLE_DOC_PACKAGE quorle-window)" COMPONENT window)
  install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install_docs.cmake COMPONENT window)
endif()
