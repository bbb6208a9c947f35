# Packs what a Linux user installs into one .tar.gz archive, in one folder named after the
# version and the processor:
#   QuorvelHestran.vst3/Contents/<processor>-linux/QuorvelHestran.so   (stripped)
#   QuorvelHestran.vst3/Contents/Resources/moduleinfo.json
#   QuorvelHestran.clap                                                (stripped)
#   QuorvelHestran.lv2/                                 (its two modules stripped)
#   presets/*.vstpreset
#   hestran-render                                                      (stripped)
#   README.txt
# Run by the build's linux-release target:
#   cmake -DBIN=... -DVST3_FOLDER=... -DREADME=... -DVERSION=... -DPROCESSOR=... -DSTRIP=...
#     -DSTAGE=... -DARCHIVE=... -P MakeRelease.cmake
cmake_minimum_required(VERSION 3.22)

foreach(variable BIN VST3_FOLDER README VERSION PROCESSOR STAGE ARCHIVE)
  if(NOT DEFINED ${variable} OR "${${variable}}" STREQUAL "")
    message(FATAL_ERROR "MakeRelease.cmake needs -D${variable}=...")
  endif()
endforeach()
set(module "QuorvelHestran.vst3/Contents/${VST3_FOLDER}/QuorvelHestran.so")
set(binaries "${module}" QuorvelHestran.clap QuorvelHestran.lv2/QuorvelHestran_dsp.so
  QuorvelHestran.lv2/QuorvelHestran_ui.so hestran-render)
foreach(file ${binaries} QuorvelHestran.vst3/Contents/Resources/moduleinfo.json QuorvelHestran.lv2/manifest.ttl)
  if(NOT EXISTS "${BIN}/${file}")
    message(FATAL_ERROR "The build is incomplete, ${BIN}/${file} is missing: build the project first")
  endif()
endforeach()
file(GLOB presets "${BIN}/presets/*.vstpreset")
if(NOT presets)
  message(FATAL_ERROR "No factory presets in ${BIN}/presets: build the project first")
endif()

string(REGEX REPLACE "[.]tar[.]gz$" "" folder_name "${ARCHIVE}")
get_filename_component(folder_name "${folder_name}" NAME)
set(folder "${STAGE}/${folder_name}")
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${folder}/QuorvelHestran.vst3/Contents/${VST3_FOLDER}" "${folder}/presets")
# Only what a user installs: a bundle folder of the build may hold another processor's
# module from an earlier build in the same folder.
file(COPY "${BIN}/${module}" DESTINATION "${folder}/QuorvelHestran.vst3/Contents/${VST3_FOLDER}")
file(COPY "${BIN}/QuorvelHestran.vst3/Contents/Resources" DESTINATION "${folder}/QuorvelHestran.vst3/Contents")
file(COPY "${BIN}/QuorvelHestran.lv2" "${BIN}/QuorvelHestran.clap" "${BIN}/hestran-render" DESTINATION "${folder}")
file(COPY ${presets} DESTINATION "${folder}/presets")
configure_file("${README}" "${folder}/README.txt" @ONLY)

# Users need no debugging symbols.
if(STRIP)
  foreach(binary ${binaries})
    execute_process(COMMAND "${STRIP}" --strip-unneeded "${folder}/${binary}" RESULT_VARIABLE code ERROR_VARIABLE err)
    if(NOT code EQUAL 0)
      message(FATAL_ERROR "${STRIP} failed on ${binary}: ${err}")
    endif()
  endforeach()
endif()

file(REMOVE "${ARCHIVE}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar czf "${ARCHIVE}" -- "${folder_name}"
  WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE code ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "Cannot write ${ARCHIVE}: ${err}")
endif()
file(SIZE "${ARCHIVE}" archive_size)
file(SIZE "${folder}/${module}" module_size)
message("${ARCHIVE}: ${archive_size} bytes (VST3 module ${module_size} bytes)")
