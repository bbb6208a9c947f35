# The VST3 SDK's own moduleinfo.json parser (moduleinfo-check, as hosts that scan a bundle
# without loading it use it) on the built bundle's file. Passes only when the parser accepts
# the file and finds both classes under the class id texts hosts on that system expect.
#   MODULEINFO_CHECK=path/to/moduleinfo-check \
#   cmake -DBUNDLE=.../QuorvelHestran.vst3 -DSOURCE_DIR=... -DAUDIO_CID=... -DCONTROLLER_CID=... \
#     -P RunModuleInfoCheck.cmake
cmake_minimum_required(VERSION 3.22)

include("${CMAKE_CURRENT_LIST_DIR}/ToolFromEnvironment.cmake")
hestran_tool_from_environment(tool MODULEINFO_CHECK "the SDK's moduleinfo parser")
if(NOT tool)
  return()
endif()
set(info "${BUNDLE}/Contents/Resources/moduleinfo.json")
if(NOT EXISTS "${info}")
  message(FATAL_ERROR "No ${info}: build the project first")
endif()

execute_process(COMMAND "${tool}" "${info}" TIMEOUT 60
  RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
if(NOT code EQUAL 0 OR NOT output MATCHES "^OK name=QuorvelHestran version=[^ ]+ classes=2\n")
  message(FATAL_ERROR "The SDK's parser does not accept ${info} (exit ${code})")
endif()
foreach(class "${AUDIO_CID} Audio Module Class name='Quorvel Hestran'"
              "${CONTROLLER_CID} Component Controller Class name='Quorvel Hestran'")
  string(FIND "${output}" "\n  ${class}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The parser lists no class \"${class}\"")
  endif()
endforeach()
