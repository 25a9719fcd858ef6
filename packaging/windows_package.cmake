# The Windows program's packages (scripts/package), both with the one
# stripped devcollect.exe of packaging/ in the build (strip writes the time
# into a PE header, so two strips never give the same file):
# - devcollect-<version>-win32.zip, made by cpack: devcollect.exe and
#   README.txt, a short README for Windows with Windows line ends;
# - devcollect-<version>-win32.msi, made by wixl from windows/devcollect.wxs
#   (the target devcollect_msi, part of every build): devcollect.exe
#   installed per machine.
set(DEVCOLLECT_PACKAGED_PROGRAM ${CMAKE_BINARY_DIR}/packaging/devcollect.exe)
add_custom_command(OUTPUT ${DEVCOLLECT_PACKAGED_PROGRAM}
                   COMMAND ${CMAKE_STRIP} -o ${DEVCOLLECT_PACKAGED_PROGRAM} $<TARGET_FILE:devcollect>
                   DEPENDS devcollect VERBATIM)
add_custom_target(devcollect_packaged_program ALL DEPENDS ${DEVCOLLECT_PACKAGED_PROGRAM})
install(PROGRAMS ${DEVCOLLECT_PACKAGED_PROGRAM} DESTINATION .)
file(READ ${CMAKE_CURRENT_LIST_DIR}/windows/README.txt readme)
string(REPLACE "\n" "\r\n" readme "${readme}")
file(WRITE ${CMAKE_BINARY_DIR}/packaging/README.txt "${readme}")
install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME devcollect)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME devcollect-${PROJECT_VERSION}-win32)
include(CPack)

find_program(DEVCOLLECT_WIXL wixl)
if(NOT DEVCOLLECT_WIXL)
  message(FATAL_ERROR "wixl (Debian's package wixl, from msitools) makes the Windows installer: run scripts/setup")
endif()

# wixl finds files only by paths relative to where it runs: it runs in
# packaging/, beside the program and MAINICON (for Programs and Features).
configure_file(${PROJECT_SOURCE_DIR}/res/MAINICON.ico ${CMAKE_BINARY_DIR}/packaging/MAINICON.ico COPYONLY)

# devcollect_windows_msi(TARGET OUTPUT VERSION): the MSI of the packaged
# program at OUTPUT, as the release VERSION (major.minor[.build]), built by
# TARGET with every build. Each build of it is a product of its own (a new
# product code) under the one upgrade code.
function(devcollect_windows_msi target output version)
  string(REPLACE "." ";" parts "${version}.0.0")
  list(GET parts 0 major)
  list(GET parts 1 minor)
  list(GET parts 2 build)
  math(EXPR next "${build} + 1")
  set(wxs ${PROJECT_SOURCE_DIR}/packaging/windows/devcollect.wxs)
  get_filename_component(folder ${output} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${DEVCOLLECT_WIXL} --arch x86 -D Version=${version} -D NextBuild=${major}.${minor}.${next}
            "-D" "Publisher=${DEVCOLLECT_PUBLISHER}" -D ProgramFile=devcollect.exe -D IconFile=MAINICON.ico
            -o ${output} ${wxs}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/packaging
    DEPENDS ${wxs} ${DEVCOLLECT_PACKAGED_PROGRAM} ${CMAKE_BINARY_DIR}/packaging/MAINICON.ico
    COMMENT "Building the Windows installer ${output}" VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

devcollect_windows_msi(devcollect_msi ${CMAKE_BINARY_DIR}/devcollect-${PROJECT_VERSION}-win32.msi ${PROJECT_VERSION})
