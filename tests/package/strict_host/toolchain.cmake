# A cross toolchain file as strict as many that SDKs and distributions ship:
# every search for libraries, headers and packages is kept inside the target's
# root (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY). CMake then searches each
# CMAKE_PREFIX_PATH entry below that root too, so an unpacked refcheck folder
# named there is not found; refcheck_DIR, the folder of refcheckConfig.cmake,
# is taken as it is.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
