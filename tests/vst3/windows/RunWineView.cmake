# Runs the Linux side of the Windows editor test (hestran-wine-view-driver of a Linux build),
# which starts Xvfb and the Windows view host under wine, and passes its verdict on.
#   cmake -DDRIVER=... -DWINE_RUN=... -DHOST=... -DMODULE=... -DWORK=... -DPREFIX=... -DCYCLES=N
#         -DALLOWED_KIB=N -P RunWineView.cmake
cmake_minimum_required(VERSION 3.22)

if(NOT EXISTS "${DRIVER}")
  message("skipped: no ${DRIVER}: configure this build with -DHESTRAN_LINUX_BUILD=<a Linux build folder> "
          "and build hestran-wine-view-driver there")
  return()
endif()
# Wine reports the process's private data size (Linux's VmData) as its committed memory,
# and that holds the Linux side of wine and of the OpenGL driver too. There, glibc's malloc
# raises its mmap threshold to the largest block freed so far: after the first closing, the
# editor's window-sized buffers (about 1.5 MiB) come from its heap and, once freed, stay in
# it or go back to the system as the heap's top happens to lie, so that the figure jumps
# between two levels from one closing to the next. A fixed threshold maps every large block
# on its own and unmaps it when freed: the figure then moves only with what is still held.
set(ENV{MALLOC_MMAP_THRESHOLD_} 131072)
# The driver bounds each of its own waits; this bounds the driver, inside ctest's limit.
execute_process(COMMAND "${DRIVER}" "${WINE_RUN}" "${HOST}" "${MODULE}" "${WORK}" "${PREFIX}" "${CYCLES}" "${ALLOWED_KIB}"
  TIMEOUT 280 RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
if(code EQUAL 77)
  return()  # the driver said why it skipped
endif()
if(NOT code EQUAL 0)
  message(FATAL_ERROR "The editor test under wine failed (exit code ${code})")
endif()
