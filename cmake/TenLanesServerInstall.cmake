# tenlanes-server installs as a component of its own, "server", never with
# the game: `cmake --install BUILD --component server`. tools/package.sh
# --server packs it as the Debian package tenlanes-server, so that a
# player's install pulls none of its libraries.
configure_file("${PROJECT_SOURCE_DIR}/man/tenlanes-server.8.in" "${tenlanes_man_dir}/tenlanes-server.8" @ONLY)
install(TARGETS tenlanes-server RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT server EXCLUDE_FROM_ALL)
# The page (TENLANES_WEB_PAGE, built by tools/web.sh) goes with the server,
# which serves it with --site: /games/ID, /live/ID and the tables' style are
# its files. tools/package-server.sh refuses a server without it.
if(TENLANES_WEB_PAGE)
  install(DIRECTORY "${TENLANES_WEB_PAGE}/" DESTINATION "${CMAKE_INSTALL_DATADIR}/tenlanes-server/site"
          COMPONENT server EXCLUDE_FROM_ALL)
endif()
# The program every upload is replayed in, which only the server runs: where
# the server looks for it from its own folder (src/server/CMakeLists.txt).
install(TARGETS tenlanes-verify RUNTIME DESTINATION "${CMAKE_INSTALL_LIBEXECDIR}/tenlanes-server" COMPONENT server
        EXCLUDE_FROM_ALL)
# The proxy's configuration that the README shows and tests/server/proxy_test.sh
# runs, as an example for the operator to copy into /etc/nginx.
install(FILES "${PROJECT_SOURCE_DIR}/packaging/nginx/tenlanes-server.conf"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/tenlanes-server/examples/nginx" COMPONENT server EXCLUDE_FROM_ALL)
if(TENLANES_DEBIAN_LAYOUT)
  # Compressed as the game's pages are; the unit where Debian 12 keeps them.
  set(server_page "${PROJECT_BINARY_DIR}/debian/tenlanes-server.8.gz")
  add_custom_command(OUTPUT "${server_page}"
    COMMAND gzip -9n -c "${tenlanes_man_dir}/tenlanes-server.8" > "${server_page}"
    DEPENDS "${tenlanes_man_dir}/tenlanes-server.8"
    VERBATIM)
  set(server_changelog "${PROJECT_BINARY_DIR}/debian/server/changelog.Debian.gz")
  add_custom_command(OUTPUT "${server_changelog}"
    COMMAND sed "s/^tenlanes (/tenlanes-server (/" "${PROJECT_SOURCE_DIR}/packaging/debian/changelog"
            | gzip -9n -c > "${server_changelog}"
    DEPENDS "${PROJECT_SOURCE_DIR}/packaging/debian/changelog"
    VERBATIM)
  file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/debian/server")
  add_custom_target(tenlanes_server_debian_files ALL DEPENDS "${server_page}" "${server_changelog}")
  install(FILES "${server_page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man8" COMPONENT server EXCLUDE_FROM_ALL)
  install(FILES "${PROJECT_BINARY_DIR}/debian/copyright" "${server_changelog}"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/tenlanes-server" COMPONENT server EXCLUDE_FROM_ALL)
  install(FILES "${PROJECT_SOURCE_DIR}/packaging/tenlanes-server.service" DESTINATION /lib/systemd/system
          COMPONENT server EXCLUDE_FROM_ALL)
else()
  install(FILES "${tenlanes_man_dir}/tenlanes-server.8" DESTINATION "${CMAKE_INSTALL_MANDIR}/man8"
          COMPONENT server EXCLUDE_FROM_ALL)
endif()
