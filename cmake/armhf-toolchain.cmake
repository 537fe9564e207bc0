# The unit's target: 32-bit ARM (ARMv7, hard float), Debian's cross toolchain and :armhf
# libraries. Programs of this build run on the host through qemu-arm with the multiarch
# C library (never binfmt, never QEMU_LD_PREFIX: the cross toolchain's own libc must not mix in).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-arm)

# The unit's C library has 64-bit inode numbers in its stat and directory records (without
# large-file support the host's files fail there with EOVERFLOW).
set(CMAKE_C_FLAGS_INIT -D_FILE_OFFSET_BITS=64)
set(CMAKE_CXX_FLAGS_INIT -D_FILE_OFFSET_BITS=64)

# Libraries and packages come from the :armhf multiarch folders, programs from the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
