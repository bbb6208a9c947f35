# Fails when a Windows binary imports a DLL that a plain Windows does not have (the C++ or
# GCC runtime, winpthread): everything else must be linked in statically.
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DBINARIES="a.exe;b.dll" -P CheckImports.cmake
cmake_minimum_required(VERSION 3.22)

# Windows' own DLLs that our programs, modules and the editor may use.
set(system_dlls kernel32.dll msvcrt.dll user32.dll gdi32.dll comdlg32.dll opengl32.dll
    advapi32.dll shell32.dll ole32.dll)

set(failed "")
foreach(binary IN LISTS BINARIES)
  execute_process(COMMAND "${OBJDUMP}" -p "${binary}" RESULT_VARIABLE code OUTPUT_VARIABLE listing ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} cannot read ${binary}: ${err}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" names "${listing}")
  set(imports "")
  foreach(line IN LISTS names)
    string(REGEX REPLACE "DLL Name: *" "" dll "${line}")
    string(STRIP "${dll}" dll)
    list(APPEND imports "${dll}")
    string(TOLOWER "${dll}" lower)
    if(NOT lower IN_LIST system_dlls)
      list(APPEND failed "${binary} imports ${dll}")
    endif()
  endforeach()
  get_filename_component(name "${binary}" NAME)
  message("${name}: ${imports}")
endforeach()
if(failed)
  string(REPLACE ";" "\n  " failed "${failed}")
  message(FATAL_ERROR "DLLs that a plain Windows lacks:\n  ${failed}")
endif()
