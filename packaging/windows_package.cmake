# The Windows program's archive, made by cpack (scripts/package):
# devcollect-<version>-win32.zip with devcollect.exe and README.txt, a short
# README for Windows with Windows line ends.
install(TARGETS devcollect RUNTIME DESTINATION .)
file(READ ${CMAKE_CURRENT_LIST_DIR}/windows/README.txt readme)
string(REPLACE "\n" "\r\n" readme "${readme}")
file(WRITE ${CMAKE_BINARY_DIR}/packaging/README.txt "${readme}")
install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME devcollect)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME devcollect-${PROJECT_VERSION}-win32)
set(CPACK_STRIP_FILES ON)
include(CPack)
