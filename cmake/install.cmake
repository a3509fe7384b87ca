# What `make install` puts in place and `make deb` packages: the programs,
# the help file, the manual pages, the bash completion and, for the package,
# the copyright and changelog files.
include(GNUInstallDirs)

install(TARGETS worklark worklark-check worklark-export worklark-import worklark-sync RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# `setup` keeps its name in the build tree; installed, a name that generic
# would stand beside every other program's, so it carries the project's.
# Installed as a target first, so that a stripped install strips it too.
install(TARGETS setup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(RENAME \"\${bin}/setup\" \"\${bin}/worklark-setup\")
  message(STATUS \"Renamed: \${bin}/worklark-setup\")")
install(FILES ${WORKLARK_HELP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/worklark)

# Manual pages and the changelog go in compressed, as Debian keeps them
# (gzip -n: no name or time stamp, so the same page gives the same bytes).
set(WORKLARK_MANUAL_PAGES worklark worklark-check worklark-export worklark-import worklark-sync worklark-setup)
set(compressed_files)
set(WORKLARK_MANUAL_PAGE_SOURCES)
foreach(page ${WORKLARK_MANUAL_PAGES})
  set(source ${CMAKE_SOURCE_DIR}/doc/${page}.1)
  list(APPEND WORKLARK_MANUAL_PAGE_SOURCES ${source})
  set(packed ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9n < ${source} > ${packed}
    DEPENDS ${source} VERBATIM)
  list(APPEND compressed_files ${packed})
  install(FILES ${packed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
set(packed_changelog ${CMAKE_BINARY_DIR}/package/changelog.Debian.gz)
add_custom_command(OUTPUT ${packed_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
  COMMAND gzip -9n < ${CMAKE_SOURCE_DIR}/packaging/changelog > ${packed_changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
list(APPEND compressed_files ${packed_changelog})
add_custom_target(compressed_docs ALL DEPENDS ${compressed_files})
add_dependencies(programs compressed_docs)

install(FILES ${packed_changelog} ${CMAKE_SOURCE_DIR}/packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# bash-completion loads completions/NAME when NAME is first completed: one
# script serves every program, installed under each name.
foreach(program worklark worklark-check worklark-export worklark-import worklark-sync worklark-setup)
  install(FILES ${CMAKE_SOURCE_DIR}/completion/worklark.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
endforeach()

# The Debian package (`make deb`). Its changelog names the version too; a
# version raised in one place only stops the build here.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^worklark \\(${PROJECT_VERSION}-1\\)")
  message(FATAL_ERROR "packaging/changelog does not begin with version ${PROJECT_VERSION}-1")
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME worklark)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_CONTACT "WORKLARK developers <worklark@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen task tracker for the terminal")
set(CPACK_PACKAGE_DESCRIPTION
  "WORKLARK keeps a department's work requests in task folders: who asked,\nwho does it, by when and the hours it took. It shows what is open, late\nor closed, prints reports and timesheets, and keeps a personnel list with\navailability calendars. A line-mode shell books hours from scripts;\nworklark-check checks and repairs the data files; worklark-export and\nworklark-import exchange tasks as JSON, CSV and iCalendar.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Printing goes through the spooler's `lp`; without it reports go to files.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
