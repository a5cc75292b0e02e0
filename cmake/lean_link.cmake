# How the program and the message library it loads are linked: so that the
# process maps as little as it can.
#
# A shared library costs a process more than the code it calls: the dynamic
# linker reads its symbol tables and relocations and resolves its IFUNCs at
# the start, and each page it touches brings its neighbours in with it. So:
#
#   - the C++ run time (libstdc++, libgcc) is linked in, only what is used
#     of it. The message library does the same, so loading it for a report
#     brings no libstdc++ either. Its copy stays its own (it exports only
#     its entry points), and they are C functions that catch everything, so
#     no C++ object or exception passes between the two copies;
#   - the terminfo library is linked in (platform/CMakeLists.txt), unless
#     QUORLE_STATIC_TERMINFO is off: a distribution's package links the
#     system's shared one, so that a fix to it reaches the program (the
#     Debian package does, .ci/run);
#   - every function and object is a section of its own, and the link keeps
#     only those that are used: less code, and the code the start runs lies
#     closer together;
#   - relative relocations are packed (DT_RELR) where the linker can;
#   - the maths library is left out: the program's code calls nothing of it
#     (the rounding mode and the few functions it needed are done by hand),
#     but frexp and ldexp are in both libc and libm and the compiler driver
#     names libm first. libc is named before everything else, so they bind
#     to libc and --as-needed drops libm.
#
# Not under the sanitizers, which bring run times of their own.

option(QUORLE_LEAN_LINK "Link the C++ run time and terminfo into the program" ON)
if(QUORLE_SANITIZE OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(QUORLE_LEAN_LINK OFF)
endif()

option(QUORLE_STATIC_TERMINFO "With QUORLE_LEAN_LINK, link terminfo's static library in" ON)

if(QUORLE_LEAN_LINK)
  add_compile_options(-ffunction-sections -fdata-sections)
endif()

include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" QUORLE_HAVE_PACKED_RELOCS)

function(quorle_lean_link target)
  if(NOT QUORLE_LEAN_LINK)
    return()
  endif()
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--gc-sections)
  if(QUORLE_HAVE_PACKED_RELOCS)
    target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE -Wl,--as-needed -Wl,-lc)
  else()
    # What it took from the run time stays its own: it exports nothing more.
    target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
  endif()
endfunction()
