# Writes the manual page of welfrast-admin from the program's own --help
# texts, so that the page says what the program says:
#   cmake -DADMIN=<welfrast-admin> -DTEMPLATE=<welfrast-admin.1.in>
#         -DVERSION=<version> -DOUT=<welfrast-admin.1> -P ManPage.cmake
# @OVERVIEW@ becomes the output of "welfrast-admin --help", @COMMANDS@ one
# section per command listed there with its "COMMAND --help".

function(help_text out)
  execute_process(COMMAND ${ADMIN} ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ADMIN} ${ARGN} ended with ${rc}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text for a no-fill block: backslashes and minus signs as roff writes them,
# a line starting with a control character protected.
function(roff out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

help_text(overview --help)
roff(OVERVIEW "${overview}")

# The command names: the lines "  NAME  summary" under "commands:".
string(REGEX MATCH "commands:\n(  [a-z][^\n]*\n)+" list "${overview}")
string(REGEX MATCHALL "\n  [a-z][a-z-]*" names "${list}")
set(COMMANDS "")
foreach(n IN LISTS names)
  string(STRIP "${n}" name)
  help_text(text ${name} --help)
  roff(body "${text}")
  string(APPEND COMMANDS ".SH COMMAND ${name}\n.nf\n${body}\n.fi\n")
endforeach()
if(COMMANDS STREQUAL "")
  message(FATAL_ERROR "no command found in the output of ${ADMIN} --help")
endif()
string(REGEX REPLACE "\n$" "" COMMANDS "${COMMANDS}")

configure_file(${TEMPLATE} ${OUT} @ONLY)
