# Steinberg's VST3 validator for Windows on the Windows bundle, in extensive mode, under wine.
# Passes only when its result line counts no failure and it printed no "Failed to teardown"
# (which it does not count, but which is a fault of the plug-in all the same).
#   VST3_VALIDATOR_WINDOWS=path/to/vst3-validator.exe \
#   cmake -DEMULATOR=cmake/wine-run.sh -DBUNDLE=.../QuorvelHestran.vst3 -DSOURCE_DIR=... -P RunWindowsValidator.cmake
cmake_minimum_required(VERSION 3.22)

include("${CMAKE_CURRENT_LIST_DIR}/ToolFromEnvironment.cmake")
hestran_tool_from_environment(tool VST3_VALIDATOR_WINDOWS "Steinberg's validator for Windows")
if(NOT tool)
  return()
endif()
if(NOT EXISTS "${BUNDLE}")
  message(FATAL_ERROR "No bundle at ${BUNDLE}: build the project first")
endif()

# The validator takes a Windows path; wine's drive Z: is the root of the file system.
string(REPLACE "/" "\\" windows_bundle "Z:${BUNDLE}")
execute_process(COMMAND "${EMULATOR}" "${tool}" -e "${windows_bundle}"
  RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE output)

string(REGEX MATCHALL "Result: [0-9]+ tests passed, [0-9]+ tests failed" results "${output}")
list(LENGTH results count)
if(count EQUAL 0)
  message(FATAL_ERROR "The validator printed no result line (exit code ${code}):\n${output}")
endif()
list(GET results -1 result)
string(REGEX REPLACE "Result: ([0-9]+) tests passed, ([0-9]+) tests failed" "\\1;\\2" numbers "${result}")
list(GET numbers 0 passed)
list(GET numbers 1 failed)
message("vst3-validator.exe under wine: ${passed} tests passed, ${failed} tests failed")

set(faults "")
if(NOT failed EQUAL 0)
  list(APPEND faults "${failed} tests failed")
endif()
if(passed LESS 500)
  list(APPEND faults "only ${passed} tests passed (a full run passes more than 500)")
endif()
if(output MATCHES "Failed to teardown")
  list(APPEND faults "a test failed to tear down")
endif()
if(NOT code EQUAL 0)
  list(APPEND faults "exit code ${code}")
endif()
if(faults)
  string(REPLACE ";" ", " faults "${faults}")
  message(FATAL_ERROR "Steinberg's validator for Windows: ${faults}\n${output}")
endif()
