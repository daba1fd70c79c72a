# Shorter rebuilds with tools that are used when installed and required by nothing:
# ccache in front of the compilers, lld as the linker (a link of engine_tests takes a quarter of
# the default linker's time). VORLO_CCACHE=OFF or VORLO_LLD=OFF turns either off.
option(VORLO_CCACHE "compile through ccache when it is installed" ON)
if(VORLO_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(VORLO_CCACHE_PROGRAM ccache)
  if(VORLO_CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER ${VORLO_CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${VORLO_CCACHE_PROGRAM})
  endif()
endif()

option(VORLO_LLD "link with lld when it is installed" ON)
if(VORLO_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld VORLO_LINKER_LLD)
  if(VORLO_LINKER_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Static libraries as thin archives: they list the objects in place instead of copying them
# (vorlo_engine's copy with its debug information is some 200 MB, rewritten on every change).
if(CMAKE_AR MATCHES "(^|/)(gcc-)?ar$")
  foreach(lang C CXX)
    set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
  endforeach()
endif()
