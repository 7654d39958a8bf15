# How a test starts tenlanes-sim as a program: TENLANES_SIM_COMMAND; and
# whether the tests run under an emulator: TENLANES_EMULATED.
#
# In a cross build the tests themselves run under the emulator
# (CMAKE_CROSSCOMPILING_EMULATOR), and a test that starts tenlanes-sim would
# hand the kernel a program of another architecture, which it cannot run
# without binfmt. So there the command is a small script of the machine's
# own that runs tenlanes-sim through the same emulator; elsewhere it is
# tenlanes-sim itself.
#
# Debian 12's qemu-user (7.2) leaves the child of a fork() spinning for ever
# on the kernels we run it on, so the tests that fork (to start a program or
# to race two processes) are left out under the emulator; the cross build's
# same-game tests (tests/cross) run its tenlanes-sim from the machine's side
# instead.
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
  set(TENLANES_EMULATED ON)
  set(words)
  foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
    string(APPEND words "'${word}' ")
  endforeach()
  set(TENLANES_SIM_COMMAND "${PROJECT_BINARY_DIR}/emulated/tenlanes-sim")
  file(GENERATE OUTPUT "${TENLANES_SIM_COMMAND}"
    CONTENT "#!/bin/sh\nexec ${words}'$<TARGET_FILE:tenlanes-sim>' \"$@\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
else()
  set(TENLANES_EMULATED OFF)
  set(TENLANES_SIM_COMMAND "$<TARGET_FILE:tenlanes-sim>")
endif()
