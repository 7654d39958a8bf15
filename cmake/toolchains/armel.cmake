# 32-bit ARM without a floating-point unit (Debian's armel: ARMv5TE, soft
# float, every float operation a call into libgcc), the processor class of
# the handhelds the game was made for, with Debian's cross compiler:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/armel.cmake ...
# Debian's compiler for it makes ARMv5TE soft-float code by default; the
# flags say so, so that the build is that whatever the compiler's default.
# tools/cross.sh armel installs what it needs and builds tenlanes-sim with it.
set(tenlanes_cross_triplet arm-linux-gnueabi)
set(tenlanes_cross_processor armv5tel)
set(tenlanes_cross_debian_arch armel)
set(tenlanes_cross_qemu qemu-arm)
set(CMAKE_C_FLAGS_INIT "-march=armv5te -mfloat-abi=soft")
set(CMAKE_CXX_FLAGS_INIT "-march=armv5te -mfloat-abi=soft")
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
