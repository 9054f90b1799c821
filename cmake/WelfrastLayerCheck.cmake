# The include check of one layer, run by the build before the layer's library
# is compiled (cmake/WelfrastLayers.cmake writes CONFIG):
#
#   cmake -DCONFIG=<build>/layers/<layer>.cmake -P WelfrastLayerCheck.cmake
#
# CONFIG sets LAYER, DEPS, ROOT (the folder the includes are written from),
# ALLOWED (folders relative to ROOT; "dir/*" for a whole tree), FILES (the
# layer's sources and headers) and STAMP (touched when every include passes).
#
# Every #include "..." or <...> that names a file of ROOT is looked up as the
# compiler does (beside the including file first for "...", then below ROOT);
# the folder the header lies in must be one of ALLOWED. Includes of files
# outside ROOT (the standard library, SQLite, ...) are not the layers'
# business. Each refused include is printed as file:line, then the check
# fails.

cmake_minimum_required(VERSION 3.25)
if(NOT CONFIG OR NOT EXISTS "${CONFIG}")
  message(FATAL_ERROR "layer check: no CONFIG")
endif()
include("${CONFIG}")

# The index in ALLOWED of the folder that holds `folder`, -1 for none.
function(layer_allowed folder out)
  set(i 0)
  foreach(a IN LISTS ALLOWED)
    if(a MATCHES "^(.*)/\\*$")
      set(base "${CMAKE_MATCH_1}")
      if(folder STREQUAL base OR folder MATCHES "^${base}/")
        set(${out} ${i} PARENT_SCOPE)
        return()
      endif()
    elseif(folder STREQUAL a)
      set(${out} ${i} PARENT_SCOPE)
      return()
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()

set(refused)
set(used)
foreach(f IN LISTS FILES)
  file(READ "${f}" text)
  # One list element per line: characters that CMake's lists treat specially
  # are replaced first (no include line contains them).
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\\" "/" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  get_filename_component(fdir "${f}" DIRECTORY)
  file(RELATIVE_PATH frel "${ROOT}" "${f}")
  set(n 0)
  foreach(line IN LISTS lines)
    math(EXPR n "${n} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]")
      continue()
    endif()
    set(kind "${CMAKE_MATCH_1}")
    set(inc "${CMAKE_MATCH_2}")
    set(found "")
    if(kind STREQUAL "\"" AND EXISTS "${fdir}/${inc}")
      set(found "${fdir}/${inc}")
    elseif(EXISTS "${ROOT}/${inc}")
      set(found "${ROOT}/${inc}")
    endif()
    if(found STREQUAL "")
      continue()
    endif()
    cmake_path(NORMAL_PATH found)
    cmake_path(IS_PREFIX ROOT "${found}" NORMALIZE inside)
    if(NOT inside)
      continue()
    endif()
    file(RELATIVE_PATH hrel "${ROOT}" "${found}")
    get_filename_component(hdir "${hrel}" DIRECTORY)
    layer_allowed("${hdir}" at)
    if(at GREATER -1)
      list(APPEND used ${at})
    else()
      if(hdir STREQUAL "")
        set(hdir ".")
      endif()
      list(APPEND refused "  ${frel}:${n}: includes ${hrel} (folder ${hdir})")
    endif()
  endforeach()
endforeach()

if(refused)
  string(REPLACE ";" "\n" lines "${refused}")
  if(DEPS STREQUAL "")
    set(DEPS "none")
  endif()
  message(FATAL_ERROR "layer ${LAYER} includes headers of layers it does not depend on "
                      "(its folders: ${ALLOWED}; its dependencies: ${DEPS}):\n${lines}\n"
                      "Include only the headers of the layer's own folder and of the layers in its DEPS "
                      "(welfrast_layer in CMakeLists.txt), or move the code to the layer it belongs to.")
endif()

# ALLOWED holds the layer's own folder, then one entry per dependency in the
# order of DEPS: a dependency none of whose headers is included is declared
# for nothing and would draw an edge the code does not have.
set(unused)
set(i 1)
foreach(d IN LISTS DEPS)
  if(NOT i IN_LIST used)
    list(APPEND unused ${d})
  endif()
  math(EXPR i "${i} + 1")
endforeach()
if(unused)
  string(REPLACE ";" ", " unused "${unused}")
  message(FATAL_ERROR "layer ${LAYER} declares dependencies whose headers none of its files includes: ${unused}. "
                      "Remove them from its DEPS (welfrast_layer in CMakeLists.txt).")
endif()
file(TOUCH "${STAMP}")
