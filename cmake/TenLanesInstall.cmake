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
