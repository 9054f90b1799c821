# Layers of the code base: one static library per folder of src/, each with
# the layers it depends on named where it is declared. The build refuses an
# include against that order: before a layer's library is compiled, every
# file of its folder (sources and headers) is scanned and the build stops at
# an #include of a header that lies in a folder that is neither the layer's
# own nor the folder of a layer it depends on (cmake/WelfrastLayerCheck.cmake).
#
#   welfrast_layer(NAME DIR dir [RECURSIVE]
#                  [DEPS layer...] [LIBS library...] [EXCLUDE file...])
#
#   DIR        the folder, relative to WELFRAST_LAYER_ROOT (src/): "db/engine".
#              The layer holds the .cpp and .h files of exactly that folder;
#              its sub-folders are layers of their own. With RECURSIVE it
#              holds the whole tree below the folder, and no layer may be
#              declared inside it.
#   DEPS       layers whose headers it includes; each must have been declared
#              before (layers are declared bottom-up, so they cannot form a
#              cycle). Linked PUBLIC. Only the layers named here count: a
#              layer two steps down must be named again when its headers are
#              included directly.
#   LIBS       other libraries (SQLite, ODBC, ...), linked PUBLIC.
#   EXCLUDE    files compiled elsewhere (a program's main) or not at all (a
#              driver whose client library the build lacks), relative to the
#              folder: "Main.cpp", or "pg/" for a whole sub-folder of a
#              RECURSIVE layer. Left out of the library, still held to the
#              layer's includes.
#
# A folder without a .cpp file becomes an INTERFACE library: still a node of
# the graph, still checked.

set(WELFRAST_LAYER_ROOT ${CMAKE_SOURCE_DIR}/src CACHE INTERNAL "")
set(WELFRAST_LAYER_CHECK ${CMAKE_CURRENT_LIST_DIR}/WelfrastLayerCheck.cmake CACHE INTERNAL "")

function(welfrast_layer NAME)
  cmake_parse_arguments(PARSE_ARGV 1 L "RECURSIVE" "DIR" "DEPS;LIBS;EXCLUDE")
  if(L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "welfrast_layer(${NAME}): unknown arguments ${L_UNPARSED_ARGUMENTS}")
  endif()
  get_property(layers GLOBAL PROPERTY WELFRAST_LAYERS)
  if(NAME IN_LIST layers)
    message(FATAL_ERROR "welfrast_layer(${NAME}): declared twice")
  endif()
  foreach(d IN LISTS L_DEPS)
    if(NOT d IN_LIST layers)
      message(FATAL_ERROR "welfrast_layer(${NAME}): dependency '${d}' is not a layer declared before it "
                          "(declare the layers bottom-up)")
    endif()
  endforeach()
  set(root ${WELFRAST_LAYER_ROOT})
  if(NOT L_DIR OR NOT IS_DIRECTORY ${root}/${L_DIR})
    message(FATAL_ERROR "welfrast_layer(${NAME}): DIR '${L_DIR}' is not a folder of ${root}")
  endif()
  string(REGEX REPLACE "/+$" "" dir "${L_DIR}")

  # One folder, one layer; nothing inside a recursive layer's tree.
  foreach(other IN LISTS layers)
    get_property(odir GLOBAL PROPERTY WELFRAST_LAYER_DIR_${other})
    get_property(orec GLOBAL PROPERTY WELFRAST_LAYER_RECURSIVE_${other})
    if(odir STREQUAL dir)
      message(FATAL_ERROR "welfrast_layer(${NAME}): folder ${dir} is layer ${other} already")
    endif()
    if((orec AND dir MATCHES "^${odir}/") OR (L_RECURSIVE AND odir MATCHES "^${dir}/"))
      message(FATAL_ERROR "welfrast_layer(${NAME}): folder ${dir} and layer ${other} (${odir}) overlap; "
                          "a RECURSIVE layer holds its whole tree")
    endif()
  endforeach()

  if(L_RECURSIVE)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${root}/${dir}/*.cpp ${root}/${dir}/*.h)
  else()
    file(GLOB files CONFIGURE_DEPENDS ${root}/${dir}/*.cpp ${root}/${dir}/*.h)
  endif()
  list(SORT files)
  set(sources)
  foreach(f IN LISTS files)
    if(NOT f MATCHES "\\.cpp$")
      continue()
    endif()
    file(RELATIVE_PATH rel ${root}/${dir} ${f})
    set(left_out FALSE)
    foreach(x IN LISTS L_EXCLUDE)
      if(rel STREQUAL x OR (x MATCHES "/$" AND rel MATCHES "^${x}"))
        set(left_out TRUE)
      endif()
    endforeach()
    if(NOT left_out)
      list(APPEND sources ${f})
    endif()
  endforeach()

  if(sources)
    add_library(${NAME} STATIC ${sources})
    target_include_directories(${NAME} PUBLIC ${root})
    target_link_libraries(${NAME} PUBLIC ${L_DEPS} ${L_LIBS})
  else()
    add_library(${NAME} INTERFACE)
    target_include_directories(${NAME} INTERFACE ${root})
    target_link_libraries(${NAME} INTERFACE ${L_DEPS} ${L_LIBS})
  endif()

  set_property(GLOBAL APPEND PROPERTY WELFRAST_LAYERS ${NAME})
  set_property(GLOBAL PROPERTY WELFRAST_LAYER_DIR_${NAME} ${dir})
  set_property(GLOBAL PROPERTY WELFRAST_LAYER_RECURSIVE_${NAME} ${L_RECURSIVE})

  # The folders whose headers the layer may include: "dir" for that folder
  # alone, "dir/*" for a recursive layer's tree.
  set(allowed)
  foreach(l IN ITEMS ${NAME} ${L_DEPS})
    get_property(ldir GLOBAL PROPERTY WELFRAST_LAYER_DIR_${l})
    get_property(lrec GLOBAL PROPERTY WELFRAST_LAYER_RECURSIVE_${l})
    if(lrec)
      list(APPEND allowed "${ldir}/*")
    else()
      list(APPEND allowed "${ldir}")
    endif()
  endforeach()

  set(work ${CMAKE_BINARY_DIR}/layers)
  set(config ${work}/${NAME}.cmake)
  set(stamp ${work}/${NAME}.ok)
  file(CONFIGURE OUTPUT ${config} CONTENT [=[
set(LAYER "@NAME@")
set(DEPS "@L_DEPS@")
set(ROOT "@root@")
set(ALLOWED "@allowed@")
set(FILES "@files@")
set(STAMP "@stamp@")
]=] @ONLY)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DCONFIG=${config} -P ${WELFRAST_LAYER_CHECK}
    DEPENDS ${files} ${config} ${WELFRAST_LAYER_CHECK}
    COMMENT "Checking the includes of layer ${NAME}"
    VERBATIM)
  add_custom_target(${NAME}_includes ALL DEPENDS ${stamp})
  add_dependencies(${NAME} ${NAME}_includes)
endfunction()
