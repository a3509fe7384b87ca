# What `make install` puts in place: the programs, the help file, the manual
# pages and the bash completion.
include(GNUInstallDirs)

install(TARGETS worklark worklark-check worklark-export worklark-import RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# `setup` keeps its name in the build tree; installed, a name that generic
# would stand beside every other program's, so it carries the project's.
# Installed as a target first, so that a stripped install strips it too.
install(TARGETS setup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(RENAME \"\${bin}/setup\" \"\${bin}/worklark-setup\")
  message(STATUS \"Renamed: \${bin}/worklark-setup\")")
install(FILES ${WORKLARK_HELP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/worklark)

# Manual pages go in compressed, as Debian keeps them
# (gzip -n: no name or time stamp, so the same page gives the same bytes).
set(WORKLARK_MANUAL_PAGES worklark worklark-check worklark-export worklark-import worklark-setup)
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
add_custom_target(compressed_docs ALL DEPENDS ${compressed_files})
add_dependencies(programs compressed_docs)

# bash-completion loads completions/NAME when NAME is first completed: one
# script serves every program, installed under each name.
foreach(program worklark worklark-check worklark-export worklark-import worklark-setup)
  install(FILES ${CMAKE_SOURCE_DIR}/completion/worklark.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
endforeach()
