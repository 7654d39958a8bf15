# 32-bit ARM without a floating-point unit (Debian's armel: ARMv5TE, soft
# float, every float operation a call into libgcc), the processor class of
# the handhelds the game was made for, with Debian's cross compiler:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/armel.cmake ...
# Debian's compiler for armel makes ARMv5TE soft-float code unless told
# otherwise, as Debian's own armel packages are built; the cross build's
# test cross_soft_float reads it back from the simulator's ARM attributes.
# tools/cross.sh armel installs what it needs and builds tenlanes-sim with it.
set(tenlanes_cross_triplet arm-linux-gnueabi)
set(tenlanes_cross_processor armv5tel)
set(tenlanes_cross_debian_arch armel)
set(tenlanes_cross_qemu qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
