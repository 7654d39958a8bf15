# 64-bit ARM (Debian's arm64), with Debian's cross compiler:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm64.cmake ...
# tools/cross.sh arm64 installs what it needs and builds with it.
set(tenlanes_cross_triplet aarch64-linux-gnu)
set(tenlanes_cross_processor aarch64)
set(tenlanes_cross_debian_arch arm64)
set(tenlanes_cross_qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
