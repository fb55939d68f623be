# Desktop integration and the Debian package. The program itself (bin/tavrik-decoder) is installed
# by app/CMakeLists.txt.

if(TAVRIK_GUI)
    install(FILES packaging/tavrik-decoder.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES packaging/tavrik-decoder-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME tavrik-decoder.xml)
    install(FILES packaging/tavrik-decoder.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    foreach(size 16 32 48 128 256)
        install(FILES packaging/icons/${size}/tavrik-decoder.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
endif()
install(FILES README.md limits.example.ini DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual page, compressed as Debian keeps them.
find_program(GZIP gzip)
if(GZIP)
    set(manPage ${CMAKE_CURRENT_BINARY_DIR}/tavrik-decoder.1.gz)
    add_custom_command(OUTPUT ${manPage}
        COMMAND ${GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/tavrik-decoder.1 > ${manPage}
        DEPENDS ${PROJECT_SOURCE_DIR}/packaging/tavrik-decoder.1
        VERBATIM)
    add_custom_target(man-page ALL DEPENDS ${manPage})
    install(FILES ${manPage} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
    install(FILES packaging/tavrik-decoder.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# cpack -G DEB in the build folder. The libraries the package needs are read from the binaries
# (dpkg-shlibdeps, from dpkg-dev); SQLite and the window's font are added here.
set(CPACK_PACKAGE_NAME tavrik-decoder)
set(CPACK_PACKAGE_VENDOR "The TAVRIK-1 Team")
set(CPACK_PACKAGE_CONTACT "TAVRIK-1 Team <qx0zz@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Decodes the 216-byte housekeeping beacon of TAVRIK-1 from KISS recordings (*.kss) and
gr-satellites text logs into 95 named, scaled values, shows them one beacon at a time,
charts any value over all beacons and exports CSV or JSON Lines, also headless.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://tavrik1.example.org")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps finds libsqlite3-0 as well; it is named here since the mission archive's file
# format is SQLite's.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsqlite3-0")
if(TAVRIK_GUI)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", fonts-liberation2")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
include(CPack)
