# free-audio's clap-validator on the built .clap, found through CLAP_VALIDATOR (.ci/run sets
# it; where it is not set the test says it skipped).
#   CLAP_VALIDATOR=path/to/clap-validator \
#   cmake -DMODE=validate|fuzz -DPLUGIN=.../QuorvelHestran.clap -DWORK=<a folder> -DSOURCE_DIR=... \
#     [-DPRESET_PLUGIN=.../QuorvelHestranOneListedProgram.clap] [-DFUZZ_SECONDS=N] -P RunClapValidator.cmake
#
# validate passes only when no test fails, crashes or warns, every skipped test gives a
# reason written below, and the plug-in prints nothing into the host's log. It leaves out
# param-set-wrong-namespace: that test compares every parameter before and after a block
# of noise, the read-only meters included, so it fails any plug-in whose meters move
# whatever it does with namespaces; our own host checks namespaces instead (ParamsTest).
# The preset-discovery tests run on PRESET_PLUGIN, the module whose preset list holds one
# program: version 0.4.1 of the validator hangs in its own code on a list of two or more.
# fuzz feeds random events and audio for FUZZ_SECONDS and passes when it finds nothing.
cmake_minimum_required(VERSION 3.22)

include("${CMAKE_CURRENT_LIST_DIR}/../vst3/ToolFromEnvironment.cmake")
hestran_tool_from_environment(tool CLAP_VALIDATOR "free-audio's clap-validator")
if(NOT tool)
  return()
endif()
if(NOT EXISTS "${PLUGIN}")
  message(FATAL_ERROR "No ${PLUGIN}: build the project first")
endif()

# The validator keeps files under HOME: a folder of this test's own.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(environment "${CMAKE_COMMAND}" -E env "HOME=${WORK}")

# What the validator prints is coloured even into a file; its own log lines carry its module
# name, and with one test at a time a test's "Test NAME ..." line follows what the plug-in
# printed during it. Any other line is the plug-in's.
string(ASCII 27 escape)
function(plain_lines text out)
  string(REGEX REPLACE "${escape}\\[[0-9;]*m" "" text "${text}")
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(check_plugin_log text)
  plain_lines("${text}" lines)
  set(printed "")
  set(pending "")
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      continue()
    elseif(NOT line MATCHES "clap_validator::")
      string(APPEND pending "    ${line}\n")
    elseif(pending AND line MATCHES " Test ([^ ]+) ")
      string(APPEND printed "  during ${CMAKE_MATCH_1}:\n${pending}")
      set(pending "")
    endif()
  endforeach()
  if(pending)
    string(APPEND printed "  ${pending}")
  endif()
  if(printed)
    message(SEND_ERROR "The plug-in printed into the host's log:\n${printed}")
  endif()
endfunction()

if(MODE STREQUAL "fuzz")
  if(NOT FUZZ_SECONDS)
    set(FUZZ_SECONDS 20)
  endif()
  # Two chunks at a time (ctest counts the test as two processors); the time limit is the
  # fuzzer's own, with ample room for its last chunk.
  math(EXPR limit "${FUZZ_SECONDS} + 120")
  execute_process(COMMAND ${environment} "${tool}" fuzz --duration "${FUZZ_SECONDS}s" --jobs 2 "${PLUGIN}"
    TIMEOUT ${limit} RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  message("${output}${errors}")
  # Its verdict is its exit status and the last line it prints.
  set(verdict "fuzzing finished successfully")
  string(FIND "${errors}" "${verdict}" at)
  if(NOT code EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "clap-validator fuzz found a fault (exit ${code})")
  endif()
  string(REGEX REPLACE "[^\n]*${verdict}[^\n]*" "" log "${errors}")
  check_plugin_log("${output}${log}")
  return()
elseif(NOT MODE STREQUAL "validate")
  message(FATAL_ERROR "MODE is validate or fuzz, not '${MODE}'")
endif()

# The tests that skip, and the one reason each may give: a feature the plug-in does not have.
set(accepted_skips
  "process-audio-double-out-of-place|The plugin does not support 64-bit floating point audio."
  "process-audio-double-in-place|The plugin does not support 64-bit floating point audio."
  "process-note-out-of-place-basic|The plugin does not implement the 'note-ports' extension."
  "process-note-inconsistent|The plugin does not implement the 'note-ports' extension."
  "process-note-wildcard|The plugin does not implement the 'note-ports' extension."
  "layout-audio-ports-activation|The plugin does not implement the 'audio-ports-activation' extension."
  "layout-audio-ports-config|The plugin does not implement the 'audio-ports-config' extension."
  "layout-configurable-audio-ports|The plugin does not implement the 'configurable-audio-ports' extension.")

# Two tests time the plug-in against itself (scanning under 100 ms; denormal input against
# normal input, about 6 ms each), and other work on the machine skews those few
# milliseconds: the tests go one at a time, and a warning of a timed test counts when one of
# two more runs of it warns too (two runs of three).
set(timed_tests scan-time process-audio-denormals)

# Runs the validator on a module; sets <prefix>_problems (one line each, the timed tests' warnings
# apart), <prefix>_timed (the timed tests that warned, with their lines in
# <prefix>_timed_problems) and <prefix>_count (the tests run).
function(validate prefix module)
  execute_process(COMMAND ${environment} "${tool}" validate --json --jobs 1 ${ARGN} "${module}"
    TIMEOUT 60 RESULT_VARIABLE code OUTPUT_VARIABLE json ERROR_VARIABLE errors)
  check_plugin_log("${errors}")
  string(JSON count ERROR_VARIABLE bad LENGTH "${json}" results)
  if(bad)
    message(FATAL_ERROR "clap-validator gave no results (exit ${code}): ${bad}\n${json}\n${errors}")
  endif()
  set(problems "")
  set(timed "")
  set(timed_problems "")
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON kind MEMBER "${json}" results ${i} test 0)
    string(JSON name GET "${json}" results ${i} test ${kind} test)
    string(JSON status GET "${json}" results ${i} status code)
    string(JSON details ERROR_VARIABLE none GET "${json}" results ${i} status details)
    if(none OR details STREQUAL "null")
      set(details "")
    endif()
    message("${name}: ${status} ${details}")
    if(status STREQUAL "success")
      continue()
    elseif(status STREQUAL "skipped")
      if(NOT "${name}|${details}" IN_LIST accepted_skips)
        string(APPEND problems "  ${name} skipped for a reason not accepted: ${details}\n")
      endif()
    elseif(status STREQUAL "warning" AND name IN_LIST timed_tests)
      list(APPEND timed "${name}")
      string(APPEND timed_problems "  ${name} warned: ${details}\n")
    else()
      string(APPEND problems "  ${name} ${status}: ${details}\n")
    endif()
  endforeach()
  set(${prefix}_problems "${problems}" PARENT_SCOPE)
  set(${prefix}_timed "${timed}" PARENT_SCOPE)
  set(${prefix}_timed_problems "${timed_problems}" PARENT_SCOPE)
  set(${prefix}_count "${count}" PARENT_SCOPE)
endfunction()

set(preset_tests "preset-discovery-.*")
validate(all "${PLUGIN}" --exclude "^(param-set-wrong-namespace|${preset_tests})$")
if(all_count LESS 37)
  string(APPEND all_problems "  only ${all_count} tests ran\n")
endif()
if(NOT EXISTS "${PRESET_PLUGIN}")
  message(FATAL_ERROR "No PRESET_PLUGIN ${PRESET_PLUGIN}: build the project first")
endif()
validate(presets "${PRESET_PLUGIN}" --include "^(${preset_tests})$")
string(APPEND all_problems "${presets_problems}${presets_timed_problems}")
if(presets_count LESS 3)
  string(APPEND all_problems "  only ${presets_count} preset-discovery tests ran\n")
endif()

if(all_timed)
  list(JOIN all_timed "|" pattern)
  set(again FALSE)
  foreach(run 2 3)
    validate(rerun "${PLUGIN}" --include "^(${pattern})$")
    if(rerun_timed)
      set(again TRUE)
    endif()
  endforeach()
  if(again)
    string(APPEND all_problems "${all_timed_problems}")
  else()
    message("${all_timed_problems}warned once, not in two more runs: the machine was busy")
  endif()
endif()
if(all_problems)
  message(FATAL_ERROR "clap-validator found:\n${all_problems}")
endif()
