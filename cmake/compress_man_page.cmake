# Run by cpack on the staged tree before it packs it: the Debian package
# carries the man page compressed, by gzip -9n (no file name or time stamp in
# it, so that the same page always packs to the same bytes), as Debian's
# policy asks. A plain `cmake --install` keeps the page as it is.

# The staged tree holds the package's files under their installed paths.
if(IS_ABSOLUTE "${CPACK_QUORVEL_MAN_DIR}")
  set(page "${CPACK_TEMPORARY_DIRECTORY}${CPACK_QUORVEL_MAN_DIR}/man1/quorvel.1")
else()
  set(page "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_QUORVEL_MAN_DIR}/man1/quorvel.1")
endif()
if(NOT EXISTS "${page}")
  message(FATAL_ERROR "the staged man page ${page} is missing")
endif()
file(REMOVE "${page}.gz")
execute_process(COMMAND "${CPACK_QUORVEL_GZIP}" -9n "${page}" COMMAND_ERROR_IS_FATAL ANY)
