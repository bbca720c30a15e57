# Installation into the standard layout of a Linux application, and the Debian package.
#   bin/kinorax, bin/kinorax-cli
#   share/kinorax/StandardSymbols.krm, share/kinorax/examples/*.krm
#   share/applications, share/icons/hicolor, share/mime/packages, share/metainfo (desktop program)
#   share/man/man1/kinorax-cli.1 (made from the program's help texts), kinorax.1
include(GNUInstallDirs)

set(KR_APP_ID org.kinorax.KinoRax)
set(KR_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)

install(FILES ${CMAKE_SOURCE_DIR}/resources/StandardSymbols.krm
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kinorax)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kinorax/examples
        FILES_MATCHING PATTERN "*.krm")
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kinorax)

# The command-line manual page (written by src/cli whenever the program is built).
set(cli_manpage ${CMAKE_BINARY_DIR}/man/kinorax-cli.1)
install(FILES ${cli_manpage} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(KR_BUILD_GUI)
  install(FILES ${KR_PACKAGING}/kinorax.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${KR_PACKAGING}/${KR_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${KR_PACKAGING}/${KR_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${KR_PACKAGING}/${KR_APP_ID}.mime.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ${KR_APP_ID}.xml)
  install(FILES ${KR_PACKAGING}/icons/kinorax.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME ${KR_APP_ID}.svg)
  foreach(size 16 32 48 64 128 256)
    install(FILES ${KR_PACKAGING}/icons/kinorax-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${KR_APP_ID}.png)
  endforeach()
endif()

# Debian package: dependencies are worked out from the installed binaries (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kinorax)
set(CPACK_PACKAGE_VENDOR "KinoRax developers")
set(CPACK_PACKAGE_CONTACT "KinoRax developers <kinorax@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "simulator of biochemical reaction networks")
set(CPACK_PACKAGE_DESCRIPTION
    "Draw reaction schemes, derive and integrate their differential equations, scan and fit\n"
    "parameters, run a model live in a Virtual Lab, and exchange models as SBML and Octave\n"
    "scripts. Includes the desktop program kinorax and the command-line program kinorax-cli.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Compiled models need a C compiler and the C library's headers; without them runs interpret.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gcc, libc6-dev")
include(CPack)
