# Cross build of the Windows console programs with Debian's MinGW-w64
# (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DWELFRAST_SQLITE_SOURCE=$(scripts/sqlite-source)
# The tests then run under Wine (scripts/test-windows).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(WELFRAST_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${WELFRAST_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WELFRAST_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${WELFRAST_MINGW_TRIPLET}-windres)

# Headers and import libraries of the target (odbc32, ws2_32, ...) come from
# the MinGW tree only; the build's own programs (cmake, wine) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${WELFRAST_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
