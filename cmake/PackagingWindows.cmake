# The Windows package: a ZIP of the two console programs with the README, the
# documents of docs/ and a sample installation layout (cpack -G ZIP in the
# Windows build folder):
#   welfrast.exe, welfrast-admin.exe, README.md, docs/*.md
#   sample/files/korvalis.ini               settings: login welfrast, password
#                                           change-me, service
#                                           sqlite:..\..\..\..\welfrast.db
#   sample/site/bde/batch/welfrast/Msg/     the batch's working directory and
#                                           its message-log folder
# The programs are static: they need nothing beside them but the system's
# DLLs. Included by cmake/Packaging.cmake for WIN32 builds only.
if(WIN32)
  install(TARGETS welfrast welfrast-admin RUNTIME DESTINATION .)
  install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION .)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION docs FILES_MATCHING PATTERN "*.md")
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/packaging/windows/sample/ DESTINATION sample)
  install(DIRECTORY DESTINATION sample/site/bde/batch/welfrast/Msg)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME welfrast)
  set(CPACK_PACKAGE_VENDOR "Welfrast")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Welfrast nightly usage-time evaluation and its operators' tool (Windows console programs)")
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_PACKAGE_FILE_NAME welfrast-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
