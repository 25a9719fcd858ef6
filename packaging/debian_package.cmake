# The Debian package, made by cpack from the install rules (scripts/package):
# devcollect_<version>_<arch>.deb, everything under /usr. dpkg-shlibdeps
# computes the library dependencies from the program itself.
set(DEVCOLLECT_PACKAGE_MAINTAINER "${DEVCOLLECT_PUBLISHER} <devcollect@localhost>"
    CACHE STRING "The Maintainer field of the Debian package: Name <address>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME devcollect)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "A one-window program for a PC test station. Its one button reads the result\n"
  "configuration file C:\\\\Result\\12345678\\12345678.ini, takes the names of four\n"
  "devices from it, and copies the folder of each into the result folder\n"
  "C:\\\\Result\\, never replacing anything there. Windows drive letters map onto\n"
  "folders under ~/.local/share/devcollect/drives.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DEVCOLLECT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What no library link shows: the window's Hangul font, NanumGothic. (Qt's
# X11 platform plugin comes with libqt6gui6.)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-nanum")
include(CPack)
