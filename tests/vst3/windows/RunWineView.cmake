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
