# The tree a Debian package wants: the programs in games/ (/usr/games), the
# manual pages and documents compressed with gzip -9n, the licence in a
# copyright file with a Debian changelog beside it; then the package itself.
# Uses tenlanes_pages and tenlanes_man_dir from TenLanesInstall.cmake.

install(TARGETS tenlanes tenlanes-sim RUNTIME DESTINATION games)
# Stripped as Debian's own packages are: without the compilers' .comment
# notes either.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program tenlanes tenlanes-sim)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games/\${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")

# Read while configuring, so a change to them configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS packaging/debian/changelog LICENSE)

# The Debian changelog names the package's version; a new version needs its
# entry there first.
set(tenlanes_debian_revision 1)
set(tenlanes_deb_version "${PROJECT_VERSION}-${tenlanes_debian_revision}")
file(STRINGS packaging/debian/changelog newest LIMIT_COUNT 1)
string(REPLACE "." "\\." version_pattern "${tenlanes_deb_version}")
if(NOT newest MATCHES "^tenlanes \\(${version_pattern}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog: the newest entry is not version "
                      "${tenlanes_deb_version}: add an entry for it at the top")
endif()

# The copyright file in Debian's machine-readable form, with the licence's
# text taken from LICENSE: each line indented by one space, blank lines as
# " .".
file(READ LICENSE licence)
string(FIND "${licence}" "Permission is hereby granted" start)
if(start LESS 0)
  message(FATAL_ERROR "LICENSE: no permission notice found for the copyright file")
endif()
string(SUBSTRING "${licence}" ${start} -1 licence)
string(STRIP "${licence}" licence)
string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REGEX REPLACE "\n" "\n " tenlanes_licence_text " ${licence}")
set(tenlanes_debian_dir "${PROJECT_BINARY_DIR}/debian")
configure_file(packaging/debian/copyright.in "${tenlanes_debian_dir}/copyright" @ONLY)

# gzip -9n: the best compression, and no name or time stamp in the header,
# so the same sources give the same package.
set(compressed)
function(tenlanes_gzip source target)
  add_custom_command(OUTPUT "${target}"
    COMMAND gzip -9n -c "${source}" > "${target}"
    DEPENDS "${source}"
    COMMENT "Compressing ${target}"
    VERBATIM)
  set(compressed ${compressed} "${target}" PARENT_SCOPE)
endfunction()
foreach(page IN LISTS tenlanes_pages)
  tenlanes_gzip("${tenlanes_man_dir}/${page}" "${tenlanes_debian_dir}/${page}.gz")
endforeach()
tenlanes_gzip("${PROJECT_SOURCE_DIR}/packaging/debian/changelog" "${tenlanes_debian_dir}/changelog.Debian.gz")
tenlanes_gzip("${PROJECT_SOURCE_DIR}/README.md" "${tenlanes_debian_dir}/README.md.gz")
add_custom_target(tenlanes_debian_files ALL DEPENDS ${compressed})

list(TRANSFORM tenlanes_pages APPEND ".gz" OUTPUT_VARIABLE page_files)
list(TRANSFORM page_files PREPEND "${tenlanes_debian_dir}/")
install(FILES ${page_files} DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES
  "${tenlanes_debian_dir}/copyright"
  "${tenlanes_debian_dir}/changelog.Debian.gz"
  "${tenlanes_debian_dir}/README.md.gz"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}")


# The package: `cpack -G DEB` in the build folder (tools/package.sh builds
# it with Debian's compiler flags).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tenlanes)
set(CPACK_PACKAGE_VENDOR "The Ten Lanes developers")
set(CPACK_PACKAGE_CONTACT "${TENLANES_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tower defence on ten lanes in a text terminal or a window")
set(CPACK_PACKAGE_DESCRIPTION [[
Ten lanes cross a battlefield 40 columns wide; waves of letter-enemies
walk in from the right and make for your wall on the left. Spend gold and
wood on nine kinds of unit, producers and fighters, and place them on the
lanes with a cursor. Each cleared wave pays a reward and brings a larger,
tougher wave.

The game plays in any terminal of 80 columns by 25 rows or more, or in a
window of its own, with the keyboard or a gamepad. Every game is recorded,
to be replayed or resumed, and the ten best are kept. tenlanes-sim plays
the same game without a screen, from a seed and a key script.
]])
set(CPACK_DEBIAN_PACKAGE_RELEASE ${tenlanes_debian_revision})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link (ncurses, SDL2, the C++ runtime) become
# the package's dependencies, worked out by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's font, which fontconfig finds by name; and the bitmap fonts it
# draws cells too small for that one in (a 320 x 240 screen's), without which
# such a screen shows the middle of the picture.
if(TENLANES_WINDOW)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xfonts-base)
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Folders as 0755 whatever the umask of the one who builds the package.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
