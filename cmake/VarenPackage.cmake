# A Debian package of what `cmake --install` puts in place (`./varen.sh package`). Configure
# with CMAKE_INSTALL_PREFIX=/usr so the libraries go to the multiarch library folder.
set(VAREN_PACKAGE_MAINTAINER "Varen maintainers <maintainers@localhost>" CACHE STRING
    "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Varen Dizorira export and inspection libraries, with the varen command-line host")
set(CPACK_PACKAGE_DESCRIPTION
    "ExportVAREN turns the weighings of a Firebird slaughterhouse database into export files
and normalised market lines; Halvane is the post-mortem inspection library. varen is the
command-line host that loads them.")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VAREN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# What the binaries link (dpkg-shlibdeps gives these minimum versions on Debian 12), the Qt
# platform plug-ins the windows need, and the Firebird 3 engine that opens a database given
# as a local path; QScintilla edits the expressions. unixodbc brings the tools that configure the data sources scripts reach;
# qt6-translations-l10n puts Qt's own texts (file dialogs, buttons) in French.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 11), libqt6core6 (>= 6.4.0), libqt6gui6 (>= 6.1.2), libqt6widgets6 (>= 6.1.2), libqscintilla2-qt6-15, qt6-qpa-plugins, libfbclient2 (>= 3.0), firebird3.0-server-core, libodbc2 (>= 2.3.1)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "unixodbc, qt6-translations-l10n")
include(CPack)
