# Cross build for 64-bit Windows with Debian's mingw-w64, posix thread model (the win32
# model of GCC 12 has no std::thread or std::mutex). Test programs run under wine through
# wine-run.sh beside this file, so ctest starts them as it starts native ones.
#
#   cmake --preset windows          (or: cmake -S . -B build-windows -G Ninja
#                                        -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
set(CMAKE_SYSTEM_NAME Windows)
# The kit names the VST3 bundle's architecture folder after this.
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(HESTRAN_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${HESTRAN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HESTRAN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${HESTRAN_MINGW_TRIPLET}-windres)

# Libraries and headers come from the cross tree only; programs run at build time
# (compilers, code generators) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${HESTRAN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A plain Windows has no libstdc++-6.dll, libgcc_s_seh-1.dll or libwinpthread-1.dll:
# every program and module carries its runtime and imports only system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")
