# Where quorle's own files go under the install prefix (relative to it unless
# the GNUInstallDirs variables were given as absolute paths).
include(GNUInstallDirs)
set(QUORLE_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/quorle)
set(QUORLE_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/quorle)
