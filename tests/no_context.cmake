# Runs PROGRAM (with ARGS) where no OpenGL driver can be found and checks that it fails: a picture
# test or a headless picture that cannot get its offscreen context must not pass.
execute_process(COMMAND ${CMAKE_COMMAND} -E env __EGL_VENDOR_LIBRARY_DIRS=/nonexistent
    LIBGL_DRIVERS_PATH=/nonexistent ${PROGRAM} ${ARGS}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} passed without an OpenGL context:\n${out}\n${err}")
endif()
if(out MATCHES "SKIPPED")
  message(FATAL_ERROR "${PROGRAM} skipped tests instead of failing them:\n${out}")
endif()
