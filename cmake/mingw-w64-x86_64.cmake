# Cross-builds velkin.exe with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix):
#   cmake -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Tests then run under wine64, with a Wine prefix of their own in the build tree.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: the C and C++ runtimes linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Debian keeps the wine64 loader off PATH.
find_program(VELKIN_WINE64 wine64 PATHS /usr/lib/wine /usr/lib/x86_64-linux-gnu/wine
             NO_CMAKE_FIND_ROOT_PATH)
if(VELKIN_WINE64)
  get_filename_component(VELKIN_WINE_DIR ${VELKIN_WINE64} DIRECTORY)
  # LC_ALL: Wine reads Linux file names as the locale spells them; in UTF-8 a
  # name such as é.cfg reaches velkin.exe in its code page, in any locale the
  # tests start in (in C, Wine cannot spell it at all).
  set(VELKIN_WINE_ENV WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix HOME=${CMAKE_BINARY_DIR}/winehome
      WINEDEBUG=-all LC_ALL=C.UTF-8)
  # No display for the test programs: only the dialog test brings one of its own.
  set(CMAKE_CROSSCOMPILING_EMULATOR env -u DISPLAY ${VELKIN_WINE_ENV} ${VELKIN_WINE64})
endif()
