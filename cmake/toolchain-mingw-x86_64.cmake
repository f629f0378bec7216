# Cross build for 64-bit Windows. The product ships as 32-bit; this build exists
# so that the test suite can run under 64-bit Wine on hosts whose kernel cannot
# execute 32-bit code (and as a check that the code is pointer-size clean).
set(PW_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
