# Part of `cmake --install` (and of the install cpack makes): writes the man
# page with the documentation directory of this very install in its SEE ALSO,
# then installs it. The prefix is known only now: --prefix, or cpack's /usr,
# can differ from the one the build was configured with.
#   QUORVEL_MAN_PAGE  the page in the sources, naming /usr/share/doc/quorvel
#   QUORVEL_MAN_DIR, QUORVEL_DOC_DIR  the man and doc directories, relative to
#                     the prefix or absolute
#   QUORVEL_MAN_WORK  where the page for this install is written first

foreach(kind MAN DOC)
  if(IS_ABSOLUTE "${QUORVEL_${kind}_DIR}")
    set(full_${kind} "${QUORVEL_${kind}_DIR}")
  else()
    set(full_${kind} "${CMAKE_INSTALL_PREFIX}/${QUORVEL_${kind}_DIR}")
  endif()
endforeach()

file(READ "${QUORVEL_MAN_PAGE}" page)
# Only SEE ALSO names the directory; a page that no longer does would be
# installed naming the wrong one, so that stops the install.
string(FIND "${page}" "\n.SH SEE ALSO\n" see_also)
if(see_also LESS 0)
  message(FATAL_ERROR "${QUORVEL_MAN_PAGE} has no SEE ALSO section")
endif()
string(SUBSTRING "${page}" 0 ${see_also} head)
string(SUBSTRING "${page}" ${see_also} -1 tail)
string(FIND "${tail}" "/usr/share/doc/quorvel" named)
if(named LESS 0)
  message(FATAL_ERROR "the SEE ALSO section of ${QUORVEL_MAN_PAGE} does not name /usr/share/doc/quorvel")
endif()
string(REPLACE "/usr/share/doc/quorvel" "${full_DOC}" tail "${tail}")

file(WRITE "${QUORVEL_MAN_WORK}/quorvel.1" "${head}${tail}")
file(INSTALL DESTINATION "${full_MAN}/man1" TYPE FILE FILES "${QUORVEL_MAN_WORK}/quorvel.1")
