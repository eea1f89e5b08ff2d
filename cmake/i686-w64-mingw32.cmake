# Windows 32-bit x86, cross-compiled with Debian's mingw-w64; the programs run under wine.
set(QUELM_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
