# Cross build of the 32-bit Windows program and DLLs with Debian's MinGW-w64 i686
# toolchain (g++-mingw-w64-i686, binutils-mingw-w64-i686).
#   cmake --preset windows && cmake --build --preset windows
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TEZ_MINGW_PREFIX i686-w64-mingw32)
# The win32 thread model: the DLLs use no threads, and the posix variant
# would drag in a winpthread DLL for anything that touches the runtime.
find_program(CMAKE_C_COMPILER NAMES ${TEZ_MINGW_PREFIX}-gcc-win32 ${TEZ_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${TEZ_MINGW_PREFIX}-g++-win32 ${TEZ_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TEZ_MINGW_PREFIX}-windres REQUIRED)
find_program(TEZ_MINGW_OBJDUMP NAMES ${TEZ_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${TEZ_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

