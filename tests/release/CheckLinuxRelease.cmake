# Packs the Linux release archive into a folder of this test's own (with the script the
# linux-release target runs), unpacks it, and checks that it holds the files a user
# installs, each binary built for the build's processor and stripped.
#   cmake -DMAKE_RELEASE=... -DBIN=... -DVST3_FOLDER=... -DREADME=... -DVERSION=...
#     -DPROCESSOR=... -DSTRIP=... -DELF_MACHINE=<hex, little-endian> -DWORK=... -P CheckLinuxRelease.cmake
cmake_minimum_required(VERSION 3.22)

file(REMOVE_RECURSE "${WORK}")
set(archive "${WORK}/quorvel-hestran-${VERSION}-test.tar.gz")
execute_process(COMMAND "${CMAKE_COMMAND}" "-DBIN=${BIN}" "-DVST3_FOLDER=${VST3_FOLDER}" "-DREADME=${README}"
    "-DVERSION=${VERSION}" "-DPROCESSOR=${PROCESSOR}" "-DSTRIP=${STRIP}" "-DSTAGE=${WORK}/stage"
    "-DARCHIVE=${archive}" -P "${MAKE_RELEASE}"
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "packing failed:\n${out}${err}")
endif()
message("${out}${err}")

file(MAKE_DIRECTORY "${WORK}/unpacked")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xzf "${archive}" WORKING_DIRECTORY "${WORK}/unpacked"
  RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${archive}")
endif()
set(root "${WORK}/unpacked/quorvel-hestran-${VERSION}-test")
file(GLOB_RECURSE listed RELATIVE "${root}" "${root}/*")
list(SORT listed)
set(expected
  QuorvelHestran.clap
  QuorvelHestran.lv2/QuorvelHestran_dsp.so
  QuorvelHestran.lv2/QuorvelHestran_dsp.ttl
  QuorvelHestran.lv2/QuorvelHestran_ui.so
  QuorvelHestran.lv2/QuorvelHestran_ui.ttl
  QuorvelHestran.lv2/manifest.ttl
  QuorvelHestran.lv2/presets.ttl
  QuorvelHestran.vst3/Contents/${VST3_FOLDER}/QuorvelHestran.so
  QuorvelHestran.vst3/Contents/Resources/moduleinfo.json
  README.txt
  hestran-render
  "presets/01 - Instrumental equilibrada.vstpreset"
  "presets/02 - Graves y 808.vstpreset"
  "presets/03 - Bateria con pegada.vstpreset"
  "presets/04 - Beat ya procesado.vstpreset"
  "presets/05 - Referencia original.vstpreset")
list(SORT expected)
if(NOT listed STREQUAL expected)
  string(REPLACE ";" "\n  " shown "${listed}")
  message(FATAL_ERROR "the archive holds:\n  ${shown}")
endif()

# e_machine at offset 18 of an ELF header; a stripped file has no .symtab section name left.
foreach(binary QuorvelHestran.clap QuorvelHestran.lv2/QuorvelHestran_dsp.so QuorvelHestran.lv2/QuorvelHestran_ui.so
               QuorvelHestran.vst3/Contents/${VST3_FOLDER}/QuorvelHestran.so hestran-render)
  file(READ "${root}/${binary}" machine OFFSET 18 LIMIT 2 HEX)
  if(NOT machine STREQUAL "${ELF_MACHINE}")
    message(FATAL_ERROR "${binary} is built for the ELF machine ${machine}, not ${ELF_MACHINE}")
  endif()
  file(STRINGS "${root}/${binary}" symbol_table REGEX "^[.]symtab$")
  if(symbol_table)
    message(FATAL_ERROR "${binary} is not stripped")
  endif()
endforeach()
if(NOT EXISTS "${root}/hestran-render" OR IS_DIRECTORY "${root}/hestran-render")
  message(FATAL_ERROR "no renderer")
endif()
file(READ "${root}/README.txt" readme)
if(NOT readme MATCHES "Quorvel Hestran ${VERSION} for Linux on ${PROCESSOR}")
  message(FATAL_ERROR "README.txt does not name the version and the processor")
endif()
message("the archive holds the three plug-ins for ${PROCESSOR}, the presets and the renderer, stripped")
