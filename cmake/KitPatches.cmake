# Fixes to the installed kit that cannot wait for its package: each is a patch file in
# cmake/kit-patches, applied at configure time to a copy of the kit's file in the build
# folder. The installed kit stays the source; nothing of it is kept in the repository.

set(HESTRAN_KIT_PATCHES "${CMAKE_CURRENT_LIST_DIR}/kit-patches")

# hestran_apply_kit_patch(<patch file> <folder> <kit file>...): copies each kit file (a path
# in the installed kit) to the same place below <folder>, which is emptied first, and applies
# the patch there; a patch that no longer applies stops the configuration with the reason.
function(hestran_apply_kit_patch patch_file copy)
  find_program(HESTRAN_PATCH_PROGRAM patch)
  if(NOT HESTRAN_PATCH_PROGRAM)
    message(FATAL_ERROR "The build patches a kit file: install the Debian package patch")
  endif()
  file(REMOVE_RECURSE "${copy}")
  foreach(kit_file IN LISTS ARGN)
    file(RELATIVE_PATH relative "${DPF_ROOT}" "${kit_file}")
    get_filename_component(folder "${copy}/${relative}" DIRECTORY)
    file(COPY "${kit_file}" DESTINATION "${folder}")
  endforeach()
  execute_process(
    COMMAND "${HESTRAN_PATCH_PROGRAM}" -p1 --forward --batch --silent -i "${patch_file}"
    WORKING_DIRECTORY "${copy}"
    RESULT_VARIABLE patched OUTPUT_VARIABLE patch_output ERROR_VARIABLE patch_output)
  if(NOT patched EQUAL 0)
    message(FATAL_ERROR "${patch_file} does not apply to ${ARGN} (another version of "
                        "dpf-source?); check whether that version still needs it:\n${patch_output}")
  endif()
  # A change of the patch or of the installed files configures again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_file}" ${ARGN})
  message(STATUS "Kit fix applied: ${patch_file}")
endfunction()

# The kit's editor library (dgl-opengl) built with the fix of its platform's pugl file:
# - Windows, pugl-win-gl-context.patch (win_gl.c): the installed pugl makes the editor's
#   OpenGL context twice and deletes one, so every opening of the editor would lose a
#   context (about 2.7 MB);
# - X11, pugl-x11-gone-window-configure.patch (x11.c): a window whose parent the host
#   destroyed before the editor read its map event would take uninitialised memory as its
#   size, and the kit would print an assertion into the host's log.
#
# The kit's dgl/src/pugl.cpp includes the platform's pugl .c files by quoted paths, which
# the compiler looks up first in the folder of pugl.cpp itself. A copy of pugl.cpp beside a
# patched copy of the platform file therefore takes the patched file; every other file it and
# the pugl sources include is not in the copy and is found in the installed kit through -iquote.
function(hestran_patch_kit_pugl)
  if(NOT TARGET dgl-opengl)
    message(FATAL_ERROR "hestran_patch_kit_pugl: the kit's dgl-opengl target does not exist yet")
  endif()
  if(WIN32)
    set(patch_file "${HESTRAN_KIT_PATCHES}/pugl-win-gl-context.patch")
    set(kit_file "${DPF_ROOT}/dgl/src/pugl-upstream/src/win_gl.c")
  elseif(APPLE)
    return()
  else()
    set(patch_file "${HESTRAN_KIT_PATCHES}/pugl-x11-gone-window-configure.patch")
    set(kit_file "${DPF_ROOT}/dgl/src/pugl-upstream/src/x11.c")
  endif()
  set(kit_pugl "${DPF_ROOT}/dgl/src/pugl.cpp")
  set(copy "${CMAKE_BINARY_DIR}/kit-patched")
  hestran_apply_kit_patch("${patch_file}" "${copy}" "${kit_pugl}" "${kit_file}")
  hestran_compile_kit_copy("${kit_pugl}" "${copy}/dgl/src/pugl.cpp"
                           "${DPF_ROOT}/dgl/src" "${DPF_ROOT}/dgl/src/pugl-upstream/src")
endfunction()

# hestran_compile_kit_copy(<kit source> <copy> <folder>...): dgl-opengl compiles the copy
# instead of the kit's source; the copy's own quoted includes look in its folder first, then
# in each <folder> (the installed kit's), so only the files copied beside it are replaced.
function(hestran_compile_kit_copy kit_source copy_source)
  get_target_property(sources dgl-opengl SOURCES)
  list(LENGTH sources before)
  list(REMOVE_ITEM sources "${kit_source}")
  list(LENGTH sources after)
  if(before EQUAL after)
    message(FATAL_ERROR "The kit's dgl-opengl target no longer compiles ${kit_source}: its patch cannot be used")
  endif()
  list(APPEND sources "${copy_source}")
  set_target_properties(dgl-opengl PROPERTIES SOURCES "${sources}")
  set(options "")
  foreach(folder IN LISTS ARGN)
    list(APPEND options "-iquote" "${folder}")
  endforeach()
  set_source_files_properties("${copy_source}" TARGET_DIRECTORY dgl-opengl PROPERTIES COMPILE_OPTIONS "${options}")
endfunction()

# The kit's NanoVG renderer (dgl/src/nanovg/nanovg_gl.h, compiled into dgl-opengl by
# dgl/src/NanoVG.cpp) built with nanovg-gl-programs-per-paint.patch: the renderer's one
# fragment shader holds the code of every kind of paint, and a software OpenGL (Mesa's
# llvmpipe, on machines without a graphics card) runs all of it for every pixel drawn. The
# patched renderer compiles one program per kind of paint, each with only its own branch, and
# one for a plain colour without a scissor; each call uses the program of its paint. Every
# program computes what the one shader's branch for that paint computes, so the pixels are
# the same, and the editor's draw costs about 2.5 times less CPU under llvmpipe.
function(hestran_patch_kit_nanovg)
  if(NOT TARGET dgl-opengl)
    message(FATAL_ERROR "hestran_patch_kit_nanovg: the kit's dgl-opengl target does not exist yet")
  endif()
  set(kit_nanovg "${DPF_ROOT}/dgl/src/NanoVG.cpp")
  set(copy "${CMAKE_BINARY_DIR}/kit-patched-nanovg")
  hestran_apply_kit_patch("${HESTRAN_KIT_PATCHES}/nanovg-gl-programs-per-paint.patch" "${copy}"
                          "${kit_nanovg}" "${DPF_ROOT}/dgl/src/nanovg/nanovg_gl.h")
  hestran_compile_kit_copy("${kit_nanovg}" "${copy}/dgl/src/NanoVG.cpp"
                           "${DPF_ROOT}/dgl/src" "${DPF_ROOT}/dgl/src/nanovg")
endfunction()

# The kit's plug-in functions for a cross build with an emulator, built with
# lv2-ttl-generator-emulator.patch: after the LV2 module is linked, the kit runs its TTL
# generator, a program of the target's, which the build machine cannot start by itself
# ("Exec format error"). The patched copy starts it through CMAKE_CROSSCOMPILING_EMULATOR.
# CMake functions are global, so including the copy after the kit's own file replaces the
# kit's definitions for every plug-in added from then on.
function(hestran_patch_kit_lv2_ttl_for_cross_builds)
  if(NOT CMAKE_CROSSCOMPILING OR WIN32 OR NOT CMAKE_CROSSCOMPILING_EMULATOR)
    return()
  endif()
  set(copy "${CMAKE_BINARY_DIR}/kit-patched-cross")
  hestran_apply_kit_patch("${HESTRAN_KIT_PATCHES}/lv2-ttl-generator-emulator.patch" "${copy}"
                          "${DPF_ROOT}/cmake/DPF-plugin.cmake")
  set(HESTRAN_KIT_CROSS_FUNCTIONS "${copy}/cmake/DPF-plugin.cmake" PARENT_SCOPE)
endfunction()
