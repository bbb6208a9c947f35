# Cross build for Linux on 64-bit ARM with Debian's aarch64 cross compiler and the multiarch
# arm64 development packages. Test programs run under qemu-user, started by ctest through
# the emulator below as it starts native ones.
#
#   cmake --preset aarch64          (or: cmake -S . -B build-aarch64 -G Ninja
#                                        -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake)
set(CMAKE_SYSTEM_NAME Linux)
# The VST3 bundle's binary folder is named after this (Contents/aarch64-linux).
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(HESTRAN_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${HESTRAN_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${HESTRAN_CROSS_TRIPLET}-g++)

# Libraries, headers and CMake packages of the target only: the multiarch packages keep them
# in /usr/lib/aarch64-linux-gnu beside the headers every architecture shares.
set(CMAKE_LIBRARY_ARCHITECTURE ${HESTRAN_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH /usr/${HESTRAN_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${HESTRAN_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Plain qemu-aarch64 finds the arm64 loader where the multiarch C library puts it
# (/lib/ld-linux-aarch64.so.1). Its -L option with the cross tree would mix a second C
# library and loader into the same process, in which pthread_create never returns.
find_program(HESTRAN_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${HESTRAN_QEMU_AARCH64}")
