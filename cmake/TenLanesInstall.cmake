# What `cmake --install` puts where: the two programs, their manual pages
# (section 6, games) and the documents. Nothing else is installed: the layer
# libraries are linked into the programs, and the tests and benchmarks stay
# in the build tree.
#
# With TENLANES_DEBIAN_LAYOUT the tree is the one a Debian package wants
# instead (TenLanesDebian.cmake), and CPack builds the package.

# The manual pages carry the version from project(VERSION ...).
set(tenlanes_pages tenlanes.6 tenlanes-sim.6)
set(tenlanes_man_dir "${PROJECT_BINARY_DIR}/man")
foreach(page IN LISTS tenlanes_pages)
  configure_file("${PROJECT_SOURCE_DIR}/man/${page}.in" "${tenlanes_man_dir}/${page}" @ONLY)
endforeach()

# The desktop's entry, icon and AppStream metainfo, the same in both layouts.
if(TENLANES_WINDOW)
  set(tenlanes_desktop "${PROJECT_SOURCE_DIR}/packaging/desktop")
  install(FILES "${tenlanes_desktop}/org.example.tenlanes.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
  install(FILES "${tenlanes_desktop}/org.example.tenlanes.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
  install(FILES "${tenlanes_desktop}/tenlanes.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
  foreach(size 16 24 32 48 64 128 256)
    install(FILES "${tenlanes_desktop}/icons/${size}x${size}/tenlanes.png"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
  endforeach()
endif()

# The files the README links to (docs/, the manual pages' sources, the
# pictures), and those the linked documents link to in turn, are installed
# beside it under the same relative paths, so that its links lead somewhere
# where it is installed too. They stay uncompressed in the Debian layout as
# well: a link to docs/playing.md finds no docs/playing.md.gz. A link to a
# file the sources do not have stops the configuring.
function(tenlanes_install_linked_docs)
  set(linked)
  set(unread README.md)
  while(unread)
    list(POP_FRONT unread document)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${document}")
    file(READ "${PROJECT_SOURCE_DIR}/${document}" text)
    get_filename_component(folder "${document}" DIRECTORY)
    # A markdown link's "](" becomes "<link>(" first: a bracket in a list's
    # item would join it to the next.
    string(REPLACE "](" "<link>(" text "${text}")
    string(REGEX MATCHALL "<link>\\([^) ]+\\)|(src|href)=\"[^\"]+\"" links "${text}")
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^<link>\\(|^(src|href)=\"|[)\"]$|#.*$" "" target "${link}")
      # Addresses with a scheme, absolute paths and places in the same file
      # are not files beside it.
      if(target STREQUAL "" OR target MATCHES "^[A-Za-z][A-Za-z0-9+.-]*:" OR target MATCHES "^/")
        continue()
      endif()
      if(folder)
        set(target "${folder}/${target}")
      endif()
      cmake_path(NORMAL_PATH target)
      if(target MATCHES "^\\.\\./" OR NOT EXISTS "${PROJECT_SOURCE_DIR}/${target}" OR
         IS_DIRECTORY "${PROJECT_SOURCE_DIR}/${target}")
        message(FATAL_ERROR "${document} links to ${target}, which is no file of the sources")
      endif()
      if(NOT target IN_LIST linked)
        list(APPEND linked "${target}")
        if(target MATCHES "\\.md$")
          list(APPEND unread "${target}")
        endif()
      endif()
    endforeach()
  endwhile()
  foreach(document IN LISTS linked)
    get_filename_component(folder "${document}" DIRECTORY)
    install(FILES "${PROJECT_SOURCE_DIR}/${document}" DESTINATION "${CMAKE_INSTALL_DOCDIR}/${folder}")
  endforeach()
endfunction()
tenlanes_install_linked_docs()

if(TENLANES_DEBIAN_LAYOUT)
  include(cmake/TenLanesDebian.cmake)
else()
  install(TARGETS tenlanes tenlanes-sim RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  list(TRANSFORM tenlanes_pages PREPEND "${tenlanes_man_dir}/" OUTPUT_VARIABLE page_files)
  install(FILES ${page_files} DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
  install(FILES README.md LICENSE DESTINATION "${CMAKE_INSTALL_DOCDIR}")
endif()

if(TENLANES_SERVER)
  include(cmake/TenLanesServerInstall.cmake)
endif()
