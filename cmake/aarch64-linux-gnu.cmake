# Builds for 64-bit ARM Linux with Debian's cross compiler, against the arm64 packages of scripts/packages.txt.
# scripts/install-deps-aarch64 installs them; OpenFst, which Debian cannot install beside the build machine's own, it
# unpacks into DODAZ_AARCH64_PACKAGES, which is searched first. With qemu on the build machine, the build's programs
# run under it: the resource assembly, the discovery of the tests, and the tests.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(DODAZ_AARCH64_PACKAGES ${CMAKE_CURRENT_LIST_DIR}/../build/aarch64-packages
    CACHE PATH "Where arm64 packages that cannot be installed are unpacked")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DODAZ_AARCH64_PACKAGES)

# Headers and libraries come from the unpacked packages, then from the arm64 folders of the system
# (/usr/lib/aarch64-linux-gnu); programs come from the build machine.
set(CMAKE_FIND_ROOT_PATH ${DODAZ_AARCH64_PACKAGES} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The cross compiler's own C and C++ libraries are those the programs were linked against.
find_program(DODAZ_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64)
if(DODAZ_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${DODAZ_QEMU_AARCH64} -L /usr/aarch64-linux-gnu)
endif()
