cmake_minimum_required(VERSION 3.25)
# Fails when a source under ROOT includes a folder its own folder may not:
#   cmake -DROOT=<dir> -DRULES=<file of "folder=allowed,allowed" lines> [-DPREFIX=<name>]
#         -P check-layers.cmake
# Includes are read as "PREFIX/folder/file" (PREFIX is "helper" unless given), folders
# relative to ROOT; "." is ROOT itself. A folder without a rule may include nothing of
# the others; "folder=*" is not checked (a backend this build leaves out). The last rule
# for a folder wins. Whatever the rules say, a backend (platform/backends/<name>) includes
# no other backend, and a shared platform library (platform/shared/<name>) includes no
# backend: only the composition root sees them all.
if(NOT DEFINED PREFIX)
  set(PREFIX helper)
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

# A folder as a variable name: "." for ROOT, "/" made "_".
function(layer_key folder out)
  if(folder STREQUAL "")
    set(folder ".")
  endif()
  string(REPLACE "/" "_" key "${folder}")
  set(${out} "${key}" PARENT_SCOPE)
endfunction()

file(STRINGS ${RULES} rule_lines)
foreach(line ${rule_lines})
  string(REPLACE "=" ";" parts "${line}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  layer_key("${folder}" key)
  string(REPLACE "," ";" allowed_${key} "${allowed}")
endforeach()

file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/*.h ${ROOT}/*.cpp)
set(faults "")
foreach(source ${sources})
  get_filename_component(folder ${source} DIRECTORY)
  if(folder STREQUAL "")
    set(folder ".")
  endif()
  layer_key("${folder}" key)
  if("${allowed_${key}}" STREQUAL "*")
    continue()
  endif()
  file(STRINGS ${ROOT}/${source} includes REGEX "^#include \"${PREFIX}/")
  foreach(include ${includes})
    string(REGEX REPLACE "^#include \"${PREFIX}/(.*)\".*$" "\\1" included "${include}")
    get_filename_component(target "${included}" DIRECTORY)
    if(target STREQUAL "")
      set(target ".")
    endif()
    if(NOT target STREQUAL folder AND NOT target IN_LIST allowed_${key})
      string(APPEND faults "  ${PREFIX}/${source}: ${include} (${folder} does not link ${target})\n")
    elseif(target MATCHES "^platform/backends/([^/]+)")
      set(backend ${CMAKE_MATCH_1})
      if(folder MATCHES "^platform/shared/")
        string(APPEND faults "  ${PREFIX}/${source}: ${include} (a shared library includes a backend)\n")
      elseif(folder MATCHES "^platform/backends/([^/]+)" AND NOT CMAKE_MATCH_1 STREQUAL backend)
        string(APPEND faults "  ${PREFIX}/${source}: ${include} (a backend includes another backend)\n")
      endif()
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Includes that climb the layers or close a circle:\n${faults}")
endif()
