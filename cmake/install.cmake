# What a site installs (cmake --install) and the packages CPack makes of it
# (scripts/package.sh): the commands, their manual pages and bash
# completion, the README, the documentation, the changelog and the licence.
#
# Linux follows GNUInstallDirs (bin/, share/man/man1/, share/doc/vortel/,
# share/bash-completion/completions/, where bash-completion looks), and the
# package is a Debian package whose dependencies dpkg-shlibdeps reads from
# the binaries. Windows gets a zip: the .exe files and the documents side by
# side, docs/ beside them.
include(GNUInstallDirs)

set(VORTEL_PACKAGE_CONTACT "vortel maintainers <vortel@example.org>" CACHE STRING
  "Maintainer of the packages: name <address>")
set(VORTEL_PACKAGE_HOMEPAGE "https://example.org/vortel" CACHE STRING "Home page named in the packages")

set(vortel_commands vortel vortel-table vortel-passwdx)
if(TARGET vortel-sim)
  list(APPEND vortel_commands vortel-sim)
endif()

if(WIN32)
  set(vortel_bin_dir .)
  set(vortel_doc_dir .)
else()
  set(vortel_bin_dir ${CMAKE_INSTALL_BINDIR})
  set(vortel_doc_dir ${CMAKE_INSTALL_DOCDIR})
endif()

install(TARGETS ${vortel_commands} RUNTIME DESTINATION ${vortel_bin_dir})
install(FILES README.md CHANGELOG.md LICENSE DESTINATION ${vortel_doc_dir})
install(DIRECTORY docs/ DESTINATION ${vortel_doc_dir}/docs FILES_MATCHING PATTERN "*.md" PATTERN man EXCLUDE)

if(NOT WIN32)
  # Manual pages, with the project's version, compressed as Debian keeps
  # them (gzip -n: the same bytes on every build).
  set(vortel_man_dir ${CMAKE_BINARY_DIR}/man)
  set(vortel_man_pages)
  foreach(command ${vortel_commands})
    configure_file(docs/man/${command}.1.in ${vortel_man_dir}/${command}.1 @ONLY)
    add_custom_command(OUTPUT ${vortel_man_dir}/${command}.1.gz
      COMMAND gzip -9nkf ${vortel_man_dir}/${command}.1
      DEPENDS ${vortel_man_dir}/${command}.1
      COMMENT "Compressing the manual page ${command}(1)")
    list(APPEND vortel_man_pages ${vortel_man_dir}/${command}.1.gz)
    # bash-completion loads a command's completion from a file of its name.
    install(FILES src/completion/vortel.bash
      DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${command})
  endforeach()
  add_custom_target(vortel-man ALL DEPENDS ${vortel_man_pages})
  install(FILES ${vortel_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # Debian's own files: the copyright in its machine-readable form and the
  # package's changelog.
  configure_file(cmake/package/copyright.in ${CMAKE_BINARY_DIR}/package/copyright @ONLY)
  configure_file(cmake/package/changelog.Debian.in ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/changelog.gz
    COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/package/changelog
    DEPENDS ${CMAKE_BINARY_DIR}/package/changelog)
  add_custom_target(vortel-package-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/package/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/package/copyright ${CMAKE_BINARY_DIR}/package/changelog.gz
    DESTINATION ${vortel_doc_dir})
endif()

set(CPACK_PACKAGE_NAME vortel)
set(CPACK_PACKAGE_VENDOR "The vortel authors")
set(CPACK_PACKAGE_CONTACT "${VORTEL_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${VORTEL_PACKAGE_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "call function modules of SAP R/3 systems over RFC")
set(CPACK_PACKAGE_DESCRIPTION "vortel calls one remote-enabled function module of an SAP R/3 system
over RFC and moves its data between the command line, plain files and R/3.
vortel-table writes the rows of an R/3 database table as delimited text,
CSV or JSON lines; vortel-passwdx scrambles a password for a connection
string; vortel-sim serves simulated R/3 systems for tests and demos.
Licensed under the Apache License 2.0.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME vortel-${PROJECT_VERSION}-win64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
