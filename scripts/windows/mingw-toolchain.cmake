# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix thread model, which
# std::thread and Qt's thread support need). ZORBEL_WINDOWS_PREFIX names the folder holding the
# Windows libraries made by scripts/windows/build-deps.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-ranlib CACHE FILEPATH "")

if(NOT ZORBEL_WINDOWS_PREFIX AND DEFINED ENV{ZORBEL_WINDOWS_PREFIX})
  set(ZORBEL_WINDOWS_PREFIX $ENV{ZORBEL_WINDOWS_PREFIX})
endif()
# CMake's compiler checks read this file again in their own projects.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZORBEL_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${ZORBEL_WINDOWS_PREFIX})
list(APPEND CMAKE_PREFIX_PATH ${ZORBEL_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${ZORBEL_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
# qpdf's static package names zlib and libjpeg by their plain names (-lz, -ljpeg).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L${ZORBEL_WINDOWS_PREFIX}/lib")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-L${ZORBEL_WINDOWS_PREFIX}/lib")
