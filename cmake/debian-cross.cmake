# SPDX-License-Identifier: Apache-2.0
# Cross-builds with a Debian cross compiler: -DOZONE_CROSS=aarch64-linux-gnu (its
# programs run under qemu-user) or -DOZONE_CROSS=i686-linux-gnu (run by a 64-bit x86
# kernel itself, on the real SSE2 unit, through the target's loader; qemu-i386 hangs
# on some threaded programs).
set(CMAKE_SYSTEM_NAME Linux)
# The checks CMake compiles are cross builds too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES OZONE_CROSS)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${OZONE_CROSS}")
set(CMAKE_C_COMPILER ${OZONE_CROSS}-gcc)
set(CMAKE_CXX_COMPILER ${OZONE_CROSS}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${OZONE_CROSS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^i.86$")
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/${OZONE_CROSS}/lib/ld-linux.so.2 --library-path /usr/${OZONE_CROSS}/lib)
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR} -L /usr/${OZONE_CROSS})
endif()
