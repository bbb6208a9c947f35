# Packs the Windows VST3 bundle, the factory presets and the installation note into one zip
# archive:
#   QuorvelHestran.vst3/Contents/x86_64-win/QuorvelHestran.vst3   (stripped of its symbols)
#   QuorvelHestran.vst3/Contents/Resources/moduleinfo.json
#   VST3 Presets/Quorvel/Quorvel Hestran/*.vstpreset  (the folder they go to below Documents)
#   QuorvelHestran.clap                                (the CLAP plug-in, stripped)
#   README.txt
# Run by the build's windows-release target:
#   cmake -DBUNDLE=... -DPRESETS=... -DREADME=... -DVERSION=... -DSTRIP=... -DSTAGE=... -DARCHIVE=...
#     [-DCLAP=...] -P MakeRelease.cmake
# CLAP defaults to the QuorvelHestran.clap that the build writes beside the bundle.
cmake_minimum_required(VERSION 3.22)

foreach(variable BUNDLE PRESETS README VERSION STAGE ARCHIVE)
  if(NOT DEFINED ${variable} OR "${${variable}}" STREQUAL "")
    message(FATAL_ERROR "MakeRelease.cmake needs -D${variable}=...")
  endif()
endforeach()
get_filename_component(bundle_name "${BUNDLE}" NAME)
if(NOT DEFINED CLAP OR "${CLAP}" STREQUAL "")
  get_filename_component(bundle_dir "${BUNDLE}" DIRECTORY)
  set(CLAP "${bundle_dir}/QuorvelHestran.clap")
endif()
get_filename_component(clap_name "${CLAP}" NAME)
set(module "${BUNDLE}/Contents/x86_64-win/${bundle_name}")
foreach(file "${module}" "${BUNDLE}/Contents/Resources/moduleinfo.json" "${CLAP}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "The bundle is incomplete, ${file} is missing: build the project first")
  endif()
endforeach()
file(GLOB presets "${PRESETS}/*.vstpreset")
if(NOT presets)
  message(FATAL_ERROR "No factory presets in ${PRESETS}: build the project first")
endif()

# A fresh copy of the bundle, so that nothing left from an earlier build gets in.
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")
file(COPY "${BUNDLE}" DESTINATION "${STAGE}")
file(COPY "${CLAP}" DESTINATION "${STAGE}")
set(preset_folder "VST3 Presets/Quorvel/Quorvel Hestran")
file(COPY ${presets} DESTINATION "${STAGE}/${preset_folder}")
configure_file("${README}" "${STAGE}/README.txt" @ONLY NEWLINE_STYLE CRLF)

# Users need no debugging symbols; without them the module is less than half the size.
if(STRIP)
  foreach(binary "${STAGE}/${bundle_name}/Contents/x86_64-win/${bundle_name}" "${STAGE}/${clap_name}")
    execute_process(COMMAND "${STRIP}" --strip-unneeded "${binary}" RESULT_VARIABLE code ERROR_VARIABLE err)
    if(NOT code EQUAL 0)
      message(FATAL_ERROR "${STRIP} failed on ${binary}: ${err}")
    endif()
  endforeach()
endif()

file(REMOVE "${ARCHIVE}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${ARCHIVE}" --format=zip -- "${bundle_name}" "${clap_name}" "VST3 Presets" README.txt
  WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE code ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "Cannot write ${ARCHIVE}: ${err}")
endif()
file(SIZE "${ARCHIVE}" archive_size)
file(SIZE "${STAGE}/${bundle_name}/Contents/x86_64-win/${bundle_name}" module_size)
file(SIZE "${STAGE}/${clap_name}" clap_size)
message("${ARCHIVE}: ${archive_size} bytes (module ${module_size} bytes, CLAP plug-in ${clap_size} bytes)")
