# The renderer of the x86-64 Linux build and the renderer of another Linux build (aarch64,
# through the emulator) on one battery of files and settings: every output must be the same
# bytes (a FLAC file: the same samples). The inputs are made from the x86-64 build's demo
# beat with sndfile-convert (Debian package sndfile-programs), at other rates and sample
# formats. The files each build writes at build time are compared as well.
#   cmake -DLINUX_BIN=... -DOTHER_BIN=... -DOTHER_SYSTEM=aarch64 -DEMULATOR=... -DPRESET=... -DWORK=...
#         -P CompareRenders.cmake
# A missing x86-64 build is a skip (the line "skipped: ..."), not a failure.
cmake_minimum_required(VERSION 3.22)

set(linux "${LINUX_BIN}/hestran-render")
set(other "${OTHER_BIN}/hestran-render")
if(NOT EXISTS "${linux}")
  message("skipped: no x86-64 renderer at ${linux}; configure this build with "
          "-DHESTRAN_LINUX_BUILD=<an x86-64 build folder of this tree> and build hestran-render there")
  return()
endif()
find_program(convert sndfile-convert)
find_program(compare sndfile-cmp)
if(NOT convert OR NOT compare)
  message(FATAL_ERROR "sndfile-convert and sndfile-cmp make and compare this test's files: "
                      "install the Debian package sndfile-programs")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/linux" "${WORK}/other")
# The x86-64 renderer on its baseline engine path, the reference of every comparison.
set(ENV{HESTRAN_ENGINE_PATH} baseline)

# Reports whether two renders of a case are the same. A FLAC file is compared by its
# samples: libFLAC picks its predictors with the processor's own vector code, so the same
# samples may be coded in other bytes on another processor.
function(expect_same_render label relative)
  set(first "${WORK}/linux/${relative}")
  set(second "${WORK}/other/${relative}")
  if(relative MATCHES "[.]flac$")
    execute_process(COMMAND "${compare}" "${first}" "${second}" RESULT_VARIABLE code OUTPUT_QUIET ERROR_QUIET)
  else()
    file(SHA256 "${first}" expected)
    file(SHA256 "${second}" actual)
    if(expected STREQUAL actual)
      set(code 0)
    else()
      set(code 1)
    endif()
  endif()
  if(code EQUAL 0)
    message("${label}: the same")
  else()
    message(SEND_ERROR "${label}: the ${OTHER_SYSTEM} render differs from x86-64's")
  endif()
endfunction()

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE code
    OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${code}):\n${out}${err}")
  endif()
endfunction()

# Inputs: the demo beat as 32-bit float at 48000 Hz, and 16-bit and float copies declared at
# other rates (the same samples; only the rate in the header changes what the engine does).
run("${linux}" --demo beat.wav --program 5)
set(inputs beat.wav)
foreach(rate 22050 44100 96000 192000)
  run("${convert}" -override-sample-rate=${rate} -pcm16 beat.wav beat-${rate}-16.wav)
  run("${convert}" -override-sample-rate=${rate} -float32 beat.wav beat-${rate}-float.wav)
  list(APPEND inputs beat-${rate}-16.wav beat-${rate}-float.wav)
endforeach()

# Each case: an input, an output name and the options, separated by "|"; the options are
# split where a shell would split them.
set(cases
  "beat.wav|default.wav|"
  "beat.wav|graves.wav|--program 2"
  "beat.wav|bateria.wav|--program 3"
  "beat.wav|procesado.wav|--program 4"
  "beat.wav|referencia.wav|--program 5"
  "beat.wav|glide.wav|--glide --set mix=60 --set improve=90"
  "beat.wav|block37.wav|--block 37 --set low=100"
  "beat.wav|block1.flac|--block 1"
  "beat.wav|preset.aiff|--preset '${PRESET}'"
  "beat-44100-16.wav|pcm16.flac|--program 2"
  "beat-96000-float.wav|float.aif|--set output=6 --set input=18")
foreach(input ${inputs})
  list(APPEND cases "${input}|rate-${input}|")
endforeach()

foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 input)
  list(GET fields 1 output)
  list(GET fields 2 shown)
  separate_arguments(options UNIX_COMMAND "${shown}")
  run("${linux}" "${input}" "linux/${output}" ${options})
  run(${EMULATOR} "${other}" "${input}" "other/${output}" ${options})
  expect_same_render("${input} -> ${output} ${shown}" "${output}")
endforeach()

# A batch of two files at a time: the threads of the emulated renderer, and its files.
run(${EMULATOR} "${other}" beat-22050-16.wav beat-192000-float.wav --out-dir other/batch --jobs 2)
run("${linux}" beat-22050-16.wav beat-192000-float.wav --out-dir linux/batch --jobs 2)
foreach(output beat-22050-16.wav beat-192000-float.wav)
  expect_same_render("batch ${output}" "batch/${output}")
endforeach()

# What each build wrote at build time, under the same names.
foreach(pattern "presets/*.vstpreset" "QuorvelHestran.lv2/*.ttl" "QuorvelHestran.vst3/Contents/Resources/moduleinfo.json")
  file(GLOB written RELATIVE "${LINUX_BIN}" "${LINUX_BIN}/${pattern}")
  if(NOT written)
    message(SEND_ERROR "the x86-64 build has no ${pattern}")
  endif()
  foreach(name IN LISTS written)
    file(SHA256 "${LINUX_BIN}/${name}" expected)
    if(NOT EXISTS "${OTHER_BIN}/${name}")
      message(SEND_ERROR "the ${OTHER_SYSTEM} build has no ${name}")
      continue()
    endif()
    file(SHA256 "${OTHER_BIN}/${name}" actual)
    if(NOT expected STREQUAL actual)
      message(SEND_ERROR "${name} differs between the builds")
    else()
      message("${name}: the same bytes")
    endif()
  endforeach()
endforeach()
