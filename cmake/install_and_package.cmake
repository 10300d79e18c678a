# What `cmake --install` puts in place, and the Debian package that
# `cpack -G DEB` makes of it: the program, its man page and its notes. The
# demo generator, the screenshot tool, the tests and the benchmarks stay out.

include(GNUInstallDirs)

install(TARGETS quorvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/doc/quorvel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/doc/NOTICE DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README's pictures, where its links find them.
install(FILES ${CMAKE_SOURCE_DIR}/doc/main-screen.svg ${CMAKE_SOURCE_DIR}/doc/save-screen.svg
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc)

set(QUORVEL_PACKAGE_MAINTAINER "Quorvel maintainers <maintainers@users.noreply.c-seed-c2eb8ca3.example>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "Quorvel")
set(CPACK_PACKAGE_CONTACT "${QUORVEL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "re-orders the file areas of an RA 2.5 BBS file base")
set(CPACK_PACKAGE_DESCRIPTION
    "A full-screen terminal program for the sysop of an RA 2.5 bulletin-board system: it re-orders the file areas in FILES.RA and renumbers their file-database files to match.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
# quorvel_<version>_<arch>.deb, the Debian way of naming it.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are those of the binary's real shared libraries, found by
# dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
