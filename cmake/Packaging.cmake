# Installation and packages. `cpack -G DEB` in a build folder makes
# welfrast_VERSION-1_ARCH.deb: the batch and welfrast-admin in /usr/bin,
# the README, the documents of docs/ and example systemd units for the
# nightly run in /usr/share/doc/welfrast. The units are examples only: nothing is enabled or
# started by installing the package.

include(GNUInstallDirs)

install(TARGETS welfrast welfrast-admin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(CPACK_PACKAGE_NAME welfrast)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "nightly usage-time evaluation of a shop-floor data collection system")
set(CPACK_PACKAGE_DESCRIPTION
    "welfrast works through the NZS markers of the BDE system's database and divides each closed \
usage-time row into working, break and interrupted time, attended or not. welfrast-admin \
creates the tables, the calendar and the settings file, builds a demo installation and \
reports what the batch did.")
set(CPACK_PACKAGE_CONTACT "Welfrast maintainers <welfrast@localhost>" CACHE STRING
    "maintainer of the packages")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/PackagingWindows.cmake)
    include(${CMAKE_CURRENT_LIST_DIR}/PackagingWindows.cmake)
  endif()
else()
  install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.md")
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/systemd/welfrast.service
                ${CMAKE_SOURCE_DIR}/packaging/systemd/welfrast.timer
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/systemd)

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The library packages the programs need (libc, libstdc++, SQLite, libpq,
  # ...) are found by dpkg-shlibdeps from the binaries themselves.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
