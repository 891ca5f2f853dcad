# Cross-compiling for 64-bit Windows with Debian's mingw-w64. The posix thread
# model is the one whose libstdc++ has std::thread and std::mutex.
# -DTESSIVO_WINDOWS_DEPS=<prefix> names the libraries built by scripts/windows-deps.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TESSIVO_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TESSIVO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TESSIVO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TESSIVO_MINGW}-windres)
set(CMAKE_ASM_COMPILER ${TESSIVO_MINGW}-gcc-posix)

# try_compile projects re-read this file without the cache: pass the prefix on.
if(TESSIVO_WINDOWS_DEPS)
  set(ENV{TESSIVO_WINDOWS_DEPS} "${TESSIVO_WINDOWS_DEPS}")
elseif(DEFINED ENV{TESSIVO_WINDOWS_DEPS})
  set(TESSIVO_WINDOWS_DEPS "$ENV{TESSIVO_WINDOWS_DEPS}")
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${TESSIVO_MINGW} ${TESSIVO_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GCC cannot align Windows' stack to 32 bytes, yet moves spilled AVX values
# with aligned moves (GCC bug 54412): the assembler makes them unaligned.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")

# No libgcc or libstdc++ DLLs to ship.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
