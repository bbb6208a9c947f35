# Every include of one of our own headers names its folder from the project's root
# ("dsp/Engine.hpp"), so a file reads the same wherever it moves and two headers of one name
# in two folders cannot be mistaken for each other. The compiler cannot enforce it: a quoted
# include finds a header beside the including file by its bare name first.
#   cmake -DROOT=<project root> -P IncludesNameTheirFolder.cmake
cmake_minimum_required(VERSION 3.22)
set(folders bench clap dsp kit plugin state tests tools ui vst3)
set(patterns "")
foreach(folder IN LISTS folders)
  list(APPEND patterns "${ROOT}/${folder}/*.hpp" "${ROOT}/${folder}/*.h"
                       "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.c" "${ROOT}/${folder}/*.in")
endforeach()
file(GLOB_RECURSE sources LIST_DIRECTORIES false ${patterns})

# Our headers by bare name; the generated identity header is ours too.
set(own_names "Identity.hpp")
foreach(file IN LISTS sources)
  if(file MATCHES "\\.(hpp|h)$")
    get_filename_component(name "${file}" NAME)
    list(APPEND own_names "${name}")
  endif()
endforeach()

set(faults "")
foreach(file IN LISTS sources)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" path "${line}")
    if(path MATCHES "(^|/)\\.\\.?/")
      list(APPEND faults "${file}: ${path} (a relative path)")
    elseif(NOT path MATCHES "/" AND path IN_LIST own_names)
      list(APPEND faults "${file}: ${path} (no folder)")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " listing)
  message(FATAL_ERROR "Includes that do not name their folder from the project's root:\n  ${listing}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files: every include of our own headers names its folder")
