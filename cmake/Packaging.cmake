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
# Lines of at most 80 characters, as Debian's control files want them.
set(CPACK_PACKAGE_DESCRIPTION
    "welfrast works through the NZS markers of the BDE system's database and
divides each closed usage-time row into working, break and interrupted time,
attended or not. welfrast-admin creates the tables, the calendar and the
settings file, builds a demo installation, tells whether the nightly run
worked (for monitoring too) and reports what the batch did.")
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

  # Manual pages: the batch's written by hand (it has no --help; its one
  # argument is any text), the tool's made from the tool's own --help texts
  # when it is built (cmake/ManPage.cmake), so that the two cannot drift
  # apart; both compressed as Debian installs them. With them the Debian
  # files every package carries: copyright and changelog.
  find_program(WELFRAST_GZIP gzip REQUIRED)
  set(man_dir ${CMAKE_BINARY_DIR}/man)
  add_custom_command(
    OUTPUT ${man_dir}/welfrast-admin.1.gz
    COMMAND ${CMAKE_COMMAND} -DADMIN=$<TARGET_FILE:welfrast-admin>
            -DTEMPLATE=${CMAKE_SOURCE_DIR}/packaging/man/welfrast-admin.1.in -DVERSION=${PROJECT_VERSION}
            -DOUT=${man_dir}/welfrast-admin.1 -P ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
    COMMAND ${WELFRAST_GZIP} -9nkf ${man_dir}/welfrast-admin.1
    DEPENDS welfrast-admin ${CMAKE_SOURCE_DIR}/packaging/man/welfrast-admin.1.in
            ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
    VERBATIM)
  add_custom_command(
    OUTPUT ${man_dir}/welfrast.8.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/man/welfrast.8 ${man_dir}/welfrast.8
    COMMAND ${WELFRAST_GZIP} -9nkf ${man_dir}/welfrast.8
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/man/welfrast.8
    VERBATIM)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog.Debian @ONLY)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz
    COMMAND ${WELFRAST_GZIP} -9nkf ${CMAKE_BINARY_DIR}/debian/changelog.Debian
    DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.Debian
    VERBATIM)
  add_custom_target(welfrast-man ALL
    DEPENDS ${man_dir}/welfrast-admin.1.gz ${man_dir}/welfrast.8.gz ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)
  install(FILES ${man_dir}/welfrast.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
  install(FILES ${man_dir}/welfrast-admin.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/lintian-overrides DESTINATION share/lintian/overrides
          RENAME welfrast)

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The library packages the programs need (libc, libstdc++, SQLite, libpq,
  # ...) are found by dpkg-shlibdeps from the binaries themselves.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
