# Cross build for 32-bit Windows with the mingw-w64 posix-thread compilers.
set(PW_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
