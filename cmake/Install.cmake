# cmake --install and cpack -G DEB.
#
# The real executable lives in lib/kiv-gps/, with the positioning plug-ins in
# lib/kiv-gps/position/ beside it: Qt puts the application's own folder on its
# library path, and it finds that folder through /proc/self/exe, so the
# relative link bin/kiv-gps -> ../lib/kiv-gps/kiv-gps still leads Qt there.
include(GNUInstallDirs)

set(KIV_INSTALL_LIBDIR lib/kiv-gps)

install(TARGETS kiv-gps RUNTIME DESTINATION ${KIV_INSTALL_LIBDIR})

set(_kiv_link ${CMAKE_CURRENT_BINARY_DIR}/install/kiv-gps)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/install)
file(CREATE_LINK ../${KIV_INSTALL_LIBDIR}/kiv-gps ${_kiv_link} SYMBOLIC)
install(FILES ${_kiv_link} DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES data/kiv-gps.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The metainfo carries the version and release date from CMakeLists.txt.
set(KIV_METAINFO ${CMAKE_CURRENT_BINARY_DIR}/data/io.github.kivgps.gps.metainfo.xml)
configure_file(data/io.github.kivgps.gps.metainfo.xml.in ${KIV_METAINFO} @ONLY)
install(FILES ${KIV_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The licence, where Debian looks for it; it points to the full text in
# /usr/share/common-licenses, as Debian packages do.
install(FILES data/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES data/icons/kiv-gps.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(_size 16 22 24 32 48 64 128 256)
    install(FILES data/icons/${_size}x${_size}/kiv-gps.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()

# Debian package. dpkg-shlibdeps derives the shared libraries from the
# installed binaries (the plug-ins included). Named here: what is loaded at
# run time (QML modules and their Qt libraries, the SVG image plug-in) and the
# hicolor index.theme, without which Qt finds no icon in the theme.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kiv-gps)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_VENDOR "kiv")
set(CPACK_PACKAGE_CONTACT "kiv-gps developers <kiv-gps@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "satellite navigation receiver status (GPS, GLONASS)")
set(CPACK_PACKAGE_DESCRIPTION "Shows the GPS and GLONASS satellites the receiver sees and uses, \
a radar of where they stand, a chart of their signal strengths and the position fix.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qml-module-qtquick2, qml-module-qtquick-window2, \
qml-module-qtquick-controls2, qml-module-qtquick-layouts, qml-module-qtgraphicaleffects, \
libqt5quick5, libqt5quickcontrols2-5, libqt5svg5, hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS gpsd)
include(CPack)
