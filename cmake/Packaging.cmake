# Packages of the programs (cpack in a build folder). Platform-specific
# settings live in files of their own.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/PackagingWindows.cmake)
endif()
include(CPack)
