# 32-bit ARM with hardware floating point (Debian's armhf: ARMv7, VFPv3-D16),
# with Debian's cross compiler:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/armhf.cmake ...
# tools/cross.sh armhf installs what it needs and builds with it.
set(tenlanes_cross_triplet arm-linux-gnueabihf)
set(tenlanes_cross_processor armv7l)
set(tenlanes_cross_debian_arch armhf)
set(tenlanes_cross_qemu qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
