# What the Debian cross toolchain files share; each sets the target first:
#   tenlanes_cross_triplet   the GNU triplet (aarch64-linux-gnu)
#   tenlanes_cross_processor CMAKE_SYSTEM_PROCESSOR (aarch64)
#   tenlanes_cross_qemu      the qemu-user program that runs its binaries
#
# Debian's cross compilers (crossbuild-essential-ARCH) are named by the
# triplet. The ARCH libraries are multiarch packages (libncurses-dev:ARCH):
# their files are in /usr/lib/TRIPLET and their headers in /usr/include,
# shared with the machine's own, so / is searched as well as the cross
# compiler's own root, and CMAKE_LIBRARY_ARCHITECTURE keeps the search to
# the TRIPLET folders.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${tenlanes_cross_processor})
set(CMAKE_C_COMPILER ${tenlanes_cross_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${tenlanes_cross_triplet}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${tenlanes_cross_triplet})

set(CMAKE_FIND_ROOT_PATH /usr/${tenlanes_cross_triplet} /)
# Programs (the build's tools) are the machine's own; everything linked is
# the target's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config (which FindCurses asks too) reads the target's .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${tenlanes_cross_triplet}/pkgconfig:/usr/share/pkgconfig)

# Tests, and the test discovery of gtest_discover_tests, run the target's
# programs through qemu-user, with the cross C library as their root: binfmt
# need not be set up on the machine.
find_program(TENLANES_QEMU ${tenlanes_cross_qemu})
if(TENLANES_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${TENLANES_QEMU};-L;/usr/${tenlanes_cross_triplet}")
endif()

# dpkg-shlibdeps looks up the libraries of the target's architecture.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${tenlanes_cross_debian_arch})
