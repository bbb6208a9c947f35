# hestran_tool_from_environment(<out> <VARIABLE> <what>): the external tool that the
# environment variable names (.ci/run sets it; a user's clone has none). Unset, it prints
# "skipped: ..." (what the tests' skip expression looks for) and sets <out> empty; a path
# that names no file is an error. A relative path counts from the working directory, or else
# from the source tree (SOURCE_DIR), where the CI's paths point.
function(hestran_tool_from_environment out variable what)
  set(tool "$ENV{${variable}}")
  if(tool STREQUAL "")
    message("skipped: ${variable} is not set: ${what} was not run")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  if(NOT IS_ABSOLUTE "${tool}" AND NOT EXISTS "${tool}")
    set(tool "${SOURCE_DIR}/${tool}")
  endif()
  if(NOT EXISTS "${tool}")
    message(FATAL_ERROR "${variable} names no file: $ENV{${variable}}")
  endif()
  set(${out} "${tool}" PARENT_SCOPE)
endfunction()
