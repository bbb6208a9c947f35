# The Windows release archive as a user receives it: packed by the same script as the
# windows-release target, unpacked into a fresh folder, it holds exactly the bundle, the five
# factory presets in the folder they go to below Documents, the CLAP plug-in and the
# installation note; the module in it (stripped) still exports the entry points (the CLAP
# plug-in its clap_entry) and, when VST3_VALIDATOR_WINDOWS is
# set, passes Steinberg's validator for Windows under wine.
#   cmake -DMAKE_RELEASE=... -DBUNDLE=... -DPRESETS=... -DREADME=... -DVERSION=... -DSTRIP=... -DOBJDUMP=...
#         -DEMULATOR=... -DSOURCE_DIR=... -DVALIDATOR_SCRIPT=... -DWORK=... -P CheckWindowsRelease.cmake
cmake_minimum_required(VERSION 3.22)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/unpacked")
set(archive "${WORK}/quorvel-hestran-${VERSION}-win64.zip")
execute_process(COMMAND "${CMAKE_COMMAND}" "-DBUNDLE=${BUNDLE}" "-DPRESETS=${PRESETS}" "-DREADME=${README}" "-DVERSION=${VERSION}"
    "-DSTRIP=${STRIP}" "-DSTAGE=${WORK}/stage" "-DARCHIVE=${archive}" -P "${MAKE_RELEASE}"
  RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "Packing failed:\n${output}")
endif()
message("${output}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${archive}"
  WORKING_DIRECTORY "${WORK}/unpacked" RESULT_VARIABLE code ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "Cannot unpack ${archive}: ${err}")
endif()

set(faults "")
set(preset_folder "VST3 Presets/Quorvel/Quorvel Hestran")
file(GLOB built_presets RELATIVE "${PRESETS}" "${PRESETS}/*.vstpreset")
list(LENGTH built_presets preset_count)
if(NOT preset_count EQUAL 5)
  list(APPEND faults "the build holds ${preset_count} factory presets in ${PRESETS}, not 5")
endif()
file(GLOB_RECURSE files RELATIVE "${WORK}/unpacked" "${WORK}/unpacked/*")
list(SORT files)
set(expected
  QuorvelHestran.clap
  QuorvelHestran.vst3/Contents/Resources/moduleinfo.json
  QuorvelHestran.vst3/Contents/x86_64-win/QuorvelHestran.vst3
  README.txt)
foreach(preset IN LISTS built_presets)
  list(APPEND expected "${preset_folder}/${preset}")
endforeach()
list(SORT expected)
if(NOT files STREQUAL expected)
  list(APPEND faults "the archive holds [${files}] instead of [${expected}]")
endif()
foreach(preset IN LISTS built_presets)
  if(EXISTS "${WORK}/unpacked/${preset_folder}/${preset}")
    file(SHA256 "${PRESETS}/${preset}" built)
    file(SHA256 "${WORK}/unpacked/${preset_folder}/${preset}" packed)
    if(NOT built STREQUAL packed)
      list(APPEND faults "the archive's ${preset} differs from the build's")
    endif()
  endif()
endforeach()

set(unpacked "${WORK}/unpacked/QuorvelHestran.vst3")
file(READ "${WORK}/unpacked/README.txt" note)
foreach(text "C:\\Program Files\\Common Files\\VST3" "QuorvelHestran.vst3" "${VERSION}"
             "C:\\Program Files\\Common Files\\CLAP" "QuorvelHestran.clap"
             "Documents\\VST3 Presets\\Quorvel\\Quorvel Hestran\\")
  string(FIND "${note}" "${text}" at)
  if(at LESS 0)
    list(APPEND faults "README.txt does not say \"${text}\"")
  endif()
endforeach()
file(SHA256 "${BUNDLE}/Contents/Resources/moduleinfo.json" built)
file(SHA256 "${unpacked}/Contents/Resources/moduleinfo.json" packed)
if(NOT built STREQUAL packed)
  list(APPEND faults "the archive's moduleinfo.json differs from the build's")
endif()

set(module "${unpacked}/Contents/x86_64-win/QuorvelHestran.vst3")
execute_process(COMMAND "${OBJDUMP}" -p "${module}" OUTPUT_VARIABLE listing RESULT_VARIABLE code)
foreach(name GetPluginFactory InitDll ExitDll)
  if(NOT listing MATCHES "\\] ${name}\n")
    list(APPEND faults "the packed module does not export ${name}")
  endif()
endforeach()

execute_process(COMMAND "${OBJDUMP}" -p "${WORK}/unpacked/QuorvelHestran.clap" OUTPUT_VARIABLE listing RESULT_VARIABLE code)
if(NOT listing MATCHES "\\] clap_entry\n")
  list(APPEND faults "the packed CLAP plug-in does not export clap_entry")
endif()
if(listing MATCHES "DLL Name: (libstdc|libgcc|libwinpthread)")
  list(APPEND faults "the packed CLAP plug-in imports a C++ runtime DLL")
endif()

if(NOT "$ENV{VST3_VALIDATOR_WINDOWS}" STREQUAL "")
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DEMULATOR=${EMULATOR}" "-DBUNDLE=${unpacked}"
      "-DSOURCE_DIR=${SOURCE_DIR}" -P "${VALIDATOR_SCRIPT}"
    RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT code EQUAL 0)
    list(APPEND faults "the packed bundle fails the validator:\n${output}")
  else()
    string(REGEX MATCH "[0-9]+ tests passed, [0-9]+ tests failed" counts "${output}")
    message("The packed bundle in Steinberg's validator for Windows: ${counts}")
  endif()
else()
  message("VST3_VALIDATOR_WINDOWS is not set: the packed bundle was checked without the validator")
endif()

if(faults)
  string(REPLACE ";" "\n  " faults "${faults}")
  message(FATAL_ERROR "The release archive:\n  ${faults}")
endif()
