# What `cmake --install` puts in place, and the Debian package that
# `cpack -G DEB` makes of it: the program, its man page, its notes and its
# licence. The demo generator, the screenshot tool, the tests and the
# benchmarks stay out.

include(GNUInstallDirs)
find_program(QUORVEL_GZIP gzip REQUIRED)

install(TARGETS quorvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The man page's SEE ALSO names the doc directory under the prefix of the
# install, which only the install itself knows.
install(CODE "
  set(QUORVEL_MAN_PAGE \"${CMAKE_SOURCE_DIR}/doc/quorvel.1\")
  set(QUORVEL_MAN_DIR \"${CMAKE_INSTALL_MANDIR}\")
  set(QUORVEL_DOC_DIR \"${CMAKE_INSTALL_DOCDIR}\")
  set(QUORVEL_MAN_WORK \"${CMAKE_BINARY_DIR}/man-page\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/install_man_page.cmake\")")
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/doc/NOTICE DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The licence under the name Debian gives it, in every install alike.
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
# The pages and pictures that the README links to, where its links find them:
# every page of doc/, so that a new one cannot be left out.
file(GLOB QUORVEL_DOC_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/doc/*.md)
install(FILES ${QUORVEL_DOC_PAGES}
              ${CMAKE_SOURCE_DIR}/doc/main-screen.svg ${CMAKE_SOURCE_DIR}/doc/save-preview.svg
              ${CMAKE_SOURCE_DIR}/doc/save-screen.svg ${CMAKE_SOURCE_DIR}/doc/wide-screen.svg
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
# In the package the man page is compressed; the script reads these two.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/compress_man_page.cmake)
set(CPACK_QUORVEL_GZIP "${QUORVEL_GZIP}")
set(CPACK_QUORVEL_MAN_DIR "${CMAKE_INSTALL_MANDIR}")
include(CPack)
