# Installation (cmake --install), the Debian package (cpack -G DEB) and the
# test that checks what both promise. Included at the end of CMakeLists.txt.
#
# One reverse-DNS id names the desktop entry, the AppStream metainfo and the
# icon; the program gives the same to the toolkit (app/main.cpp).
include(GNUInstallDirs)

set(TABLORA_APP_ID org.example.tablora.Tablora)
set(TABLORA_VERSION 1.0.0)

install(TARGETS tablora-sheet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET tablora)
  install(TARGETS tablora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The program finds its help pages at ../share/tablora/help from its own
# folder (app/startup.cpp), with the layout of the source tree's help/.
install(DIRECTORY help/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tablora/help)
install(FILES packaging/${TABLORA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/${TABLORA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 256)
  install(FILES resources/icon_${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${TABLORA_APP_ID}.png)
endforeach()

# Manual pages, compressed as Debian keeps them (reproducibly: gzip -n).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(TABLORA_MAN_PAGES)
foreach(page tablora tablora-sheet)
  set(gz ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/${page}.1 > ${gz}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/${page}.1
    VERBATIM)
  list(APPEND TABLORA_MAN_PAGES ${gz})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${TABLORA_MAN_PAGES})
install(FILES ${TABLORA_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package: cpack -G DEB in the build folder gives
# tablora_VERSION_ARCH.deb. Its dependencies are what dpkg-shlibdeps finds in
# the binaries, and what no link shows: the toolkit's platform plugins (no
# window without them), the font the screens are drawn with, xdg-open for the
# Help button, and the toolkit's own French texts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tablora)
set(CPACK_PACKAGE_VERSION ${TABLORA_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tablora developers")
set(CPACK_PACKAGE_CONTACT "The Tablora developers <tablora@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reservation book for a restaurant's front desk")
set(CPACK_PACKAGE_DESCRIPTION
  "A month calendar with one bar per service telling how full it is, the\nselected day's reservations with the tables an automatic seating gives\neach party, for a small touch screen or a mouse, in English or French.\nThe book lives in the user's data folder and is backed up every day.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tablora.example.org)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2, xdg-utils, qt6-translations-l10n")
include(CPack)

# What the packaging promises, checked in the test run: the desktop entry and
# the metainfo validate, a staged install holds every file, and the staged
# program finds its help pages and texts there and keeps its book per user.
add_test(NAME packaging_install
  COMMAND ${CMAKE_SOURCE_DIR}/tests/install/install_check.sh
          ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${TABLORA_APP_ID})
