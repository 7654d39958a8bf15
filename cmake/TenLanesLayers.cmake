# Each layer of the program is a library that sees only the headers of the
# layers it links. A layer's headers are published through a folder of its
# own in the build tree, holding a link to the source folder under the name
# the code includes it by ("state/state.h", "platform/terminal.h"), so an
# include that runs the wrong way finds no file and fails to build.

# tenlanes_publish(target path...): makes src/<path> (a folder or one header)
# includable as "<path>" by the target and by everything that links it.
function(tenlanes_publish target)
  set(root "${PROJECT_BINARY_DIR}/layers/${target}")
  foreach(path IN LISTS ARGN)
    get_filename_component(parent "${root}/${path}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    if(NOT EXISTS "${root}/${path}")
      file(CREATE_LINK "${PROJECT_SOURCE_DIR}/src/${path}" "${root}/${path}" SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${root}")
  else()
    target_include_directories(${target} PUBLIC "${root}")
  endif()
endfunction()
