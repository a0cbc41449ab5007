# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the POSIX thread
# model, which std::thread needs). scripts/windows.sh passes
# ZR45_WINDOWS_DEPS, the folder its libxml2 and SQLite for Windows went to.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZR45_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZR45_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZR45_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ZR45_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZR45_MINGW} ${ZR45_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config looks at the Windows libraries only.
if(ZR45_WINDOWS_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} ${ZR45_WINDOWS_DEPS}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
# Tests run the programs under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
