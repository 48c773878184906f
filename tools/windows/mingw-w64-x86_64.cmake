# Cross-builds Tembra for 64-bit Windows with Debian's MinGW-w64 (posix threads) and a static runtime,
# so the plug-ins import only system DLLs. Used by tools/build-windows.sh, which passes
# TEMBRA_WINDOWS_DEPS: the prefix holding the cross-built libpng and libjpeg.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(TEMBRA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TEMBRA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TEMBRA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TEMBRA_MINGW_TRIPLE}-windres)
set(CMAKE_AR /usr/bin/${TEMBRA_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${TEMBRA_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers come from the MinGW prefix and our own cross-built ones only; programs (such
# as JUCE's juceaide) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TEMBRA_MINGW_TRIPLE} ${TEMBRA_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TEMBRA_WINDOWS_DEPS)

# zlib (Debian's libz-mingw-w64-dev) linked statically, not through its import library.
set(ZLIB_USE_STATIC_LIBS ON)

# Debian's JUCE CMake package lives on the build machine (its juceaide is a Linux program).
set(JUCE_DIR /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 CACHE PATH "")

# Never the build machine's X11 or xcb packages.
set(ENV{PKG_CONFIG_LIBDIR} ${TEMBRA_WINDOWS_DEPS}/lib/pkgconfig)

# The runtime linked in statically: the modules and programs need no MinGW DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# CTest runs the Windows test programs through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
