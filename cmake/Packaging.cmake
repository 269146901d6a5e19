# What `cmake --install` puts where, and the Debian package CPack makes of it
# (scripts/package.sh builds it).
#   bin/quillon, bin/quillon-cli
#   share/applications/org.quillon.Quillon.desktop   the menu entry, with the
#                                                    jar and class MIME types
#   share/icons/hicolor/scalable/apps/quillon.svg
#   share/metainfo/org.quillon.Quillon.metainfo.xml  AppStream
#   share/man/man1/quillon-cli.1.gz
#   share/doc/quillon/copyright                      the licence, as Debian keeps it
include(GNUInstallDirs)

set(QUILLON_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS quillon-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${QUILLON_PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillon)

# The manual page, with the version filled in and compressed as Debian keeps
# manual pages (-n: no time stamp, so the same sources give the same bytes).
configure_file(${QUILLON_PACKAGING_DIR}/quillon-cli.1.in ${PROJECT_BINARY_DIR}/packaging/quillon-cli.1 @ONLY)
find_program(QUILLON_GZIP gzip)
if(QUILLON_GZIP)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/quillon-cli.1.gz
    COMMAND ${QUILLON_GZIP} -n -9 -c ${PROJECT_BINARY_DIR}/packaging/quillon-cli.1
            > ${PROJECT_BINARY_DIR}/packaging/quillon-cli.1.gz
    DEPENDS ${PROJECT_BINARY_DIR}/packaging/quillon-cli.1
    VERBATIM)
  add_custom_target(quillon_manual ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/quillon-cli.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/quillon-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${PROJECT_BINARY_DIR}/packaging/quillon-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

if(QUILLON_BUILD_GUI)
  install(TARGETS quillon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${QUILLON_PACKAGING_DIR}/org.quillon.Quillon.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/app/resources/quillon.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  configure_file(${QUILLON_PACKAGING_DIR}/org.quillon.Quillon.metainfo.xml.in
                 ${PROJECT_BINARY_DIR}/packaging/org.quillon.Quillon.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/org.quillon.Quillon.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for compiled Java class files")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillon opens a Java class file, a jar, war or zip archive, a JDK module or a folder of class files, lists its classes and shows the structure of the chosen class as a tree. quillon-cli lists, prints and checks the same in a terminal.")
set(CPACK_PACKAGE_CONTACT "Quillon maintainers <maintainers@users.noreply.c-seed-b6eae261.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The libraries the programs link come from dpkg-shlibdeps; Qt's plugins are
# loaded at run time, so the SVG icon engine's package is named here (the X11
# platform plugin comes with libqt6gui6, which the viewer links).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(QUILLON_BUILD_GUI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
endif()
include(CPack)
