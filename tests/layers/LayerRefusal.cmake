# Proves that the build refuses an include against the layers: builds the
# fixture (three layers declared with welfrast_layer) as it is, then with one
# forbidden include after another, and expects each of those builds to fail
# naming the file, the line and the header; then a dependency declared but
# never included (refused by the build) and declarations refused at
# configure time.
#
#   cmake -DWELFRAST_SOURCE_DIR=<repo> -DWORK=<scratch folder> -P LayerRefusal.cmake

cmake_minimum_required(VERSION 3.25)
if(NOT WELFRAST_SOURCE_DIR OR NOT WORK)
  message(FATAL_ERROR "usage: cmake -DWELFRAST_SOURCE_DIR=<repo> -DWORK=<scratch> -P LayerRefusal.cmake")
endif()
set(fixture ${WELFRAST_SOURCE_DIR}/tests/layers/fixture)
set(src ${WORK}/fixture)
set(bin ${WORK}/build)
file(REMOVE_RECURSE ${WORK})
file(COPY ${fixture} DESTINATION ${WORK})

set(failures)

function(configure out_rc out_text)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${src} -B ${bin} -DWELFRAST_SOURCE_DIR=${WELFRAST_SOURCE_DIR} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
  # CMake wraps its messages: one blank between words, whatever it chose.
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${o}${e}")
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

function(build out_rc out_text)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${bin}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
  # CMake wraps its messages: one blank between words, whatever it chose.
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${o}${e}")
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

macro(expect_build_passes what)
  build(rc text)
  if(NOT rc EQUAL 0)
    list(APPEND failures "${what}: the build failed:\n${text}")
  endif()
endmacro()

# Writes `file` (relative to the fixture's src) with `line` as its second
# line, expects the build to fail with `expected` in its output, then removes
# the file again.
macro(expect_refused what file line expected)
  file(WRITE ${src}/src/${file} "#pragma once\n${line}\n")
  build(rc text)
  if(rc EQUAL 0)
    list(APPEND failures "${what}: the build passed with ${file} including a forbidden header")
  else()
    string(FIND "${text}" "${expected}" at)
    if(at EQUAL -1)
      list(APPEND failures "${what}: the build failed without naming '${expected}':\n${text}")
    endif()
  endif()
  file(REMOVE ${src}/src/${file})
endmacro()

configure(rc text)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the fixture does not configure:\n${text}")
endif()
expect_build_passes("the fixture as it is")

# Upward: the bottom layer includes the layer above it.
expect_refused("upward include" low/Bad.cpp "#include \"high/High.h\""
               "low/Bad.cpp:2: includes high/High.h (folder high)")
# The same from a header, which no compiler would notice until it is included.
expect_refused("upward include in a header" low/Bad.h "#include \"high/High.h\""
               "low/Bad.h:2: includes high/High.h")
# A path that climbs out of the folder and back in.
expect_refused("relative path" low/Rel.h "#include \"../high/High.h\""
               "low/Rel.h:2: includes high/High.h")
# Angle brackets do not bypass the check.
expect_refused("angle brackets" low/Angle.cpp "#include <high/High.h>"
               "low/Angle.cpp:2: includes high/High.h")
# A sub-folder is a layer of its own: depending on low does not open low/sub.
expect_refused("sub-folder layer not declared" high/Deep.cpp "#include \"low/sub/Sub.h\""
               "high/Deep.cpp:2: includes low/sub/Sub.h (folder low/sub)")
# The parent folder is not the sub-folder's: sub depends on low, not on high.
expect_refused("sideways" low/sub/Side.cpp "  #  include \"high/High.h\""
               "low/sub/Side.cpp:2: includes high/High.h")

# With the forbidden files gone the same build passes again.
expect_build_passes("the fixture after the refused includes are removed")

# A dependency declared but not included draws an edge the code does not
# have: refused by the build as well.
configure(rc text -DFX_UNUSED_DEP=ON)
if(NOT rc EQUAL 0)
  list(APPEND failures "the fixture with an unused dependency does not configure:\n${text}")
else()
  build(rc text)
  string(FIND "${text}" "layer fx_extra declares dependencies whose headers none of its files includes: fx_low" at)
  if(rc EQUAL 0 OR at EQUAL -1)
    list(APPEND failures "an unused dependency: build rc ${rc}:\n${text}")
  endif()
endif()
configure(rc text -DFX_UNUSED_DEP=OFF)

# Declarations that cannot make a layering: a dependency not declared before
# (that is how a cycle would have to be written) and a folder taken twice.
configure(rc text -DFX_DEPENDS_ON_LATER=ON)
string(FIND "${text}" "dependency 'fx_later' is not a layer declared before it" at)
if(rc EQUAL 0 OR at EQUAL -1)
  list(APPEND failures "a dependency on a layer not declared before: configure rc ${rc}:\n${text}")
endif()
configure(rc text -DFX_DEPENDS_ON_LATER=OFF -DFX_SAME_FOLDER=ON)
string(FIND "${text}" "folder low is layer fx_low already" at)
if(rc EQUAL 0 OR at EQUAL -1)
  list(APPEND failures "one folder declared twice: configure rc ${rc}:\n${text}")
endif()

file(REMOVE_RECURSE ${WORK})
if(failures)
  string(REPLACE ";" "\n\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "layers: every forbidden include refused")
