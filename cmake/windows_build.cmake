# The Windows build's settings, included by the top-level CMakeLists.txt
# when the toolchain targets Windows (the `windows` preset): the compiler's
# and linker's, and the resources. Its libraries are declared with the
# Linux build's, in src/platform/CMakeLists.txt.

enable_language(RC)

# The system headers without their min/max macros and rarely used parts; the
# generic names (LoadCursor) are the wide functions.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX STRICT UNICODE _UNICODE)
# Only system DLLs at run time: the C++ runtime and winpthreads are linked in.
add_link_options(-static)

# Windows 7 or later: the headers declare nothing newer, and the PE header's
# subsystem version says 6.1, so that an older Windows refuses to start the
# program instead of failing inside it (GetTickCount64 alone needs Vista).
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601)
add_link_options(-Wl,--major-subsystem-version,6,--minor-subsystem-version,1
                 -Wl,--major-os-version,6,--minor-os-version,1)

# The application manifest, MAINICON and the version block, linked into
# every program with windows, so that the tests' programs run as the program
# does. Windows writes a file's version as four numbers: 1.0 is 1.0.0.0.
set(version_numbers)
foreach(part MAJOR MINOR PATCH TWEAK)
  if(PROJECT_VERSION_${part} STREQUAL "")
    list(APPEND version_numbers 0)
  else()
    list(APPEND version_numbers ${PROJECT_VERSION_${part}})
  endif()
endforeach()
list(JOIN version_numbers "." DEVCOLLECT_FILE_VERSION)
list(JOIN version_numbers ", " DEVCOLLECT_FILE_VERSION_NUMBERS)
set(DEVCOLLECT_FILE_DESCRIPTION "장치 폴더 수집")
set(resources ${PROJECT_SOURCE_DIR}/res/devcollect.rc)
set(generated ${CMAKE_BINARY_DIR}/resources)
configure_file(${PROJECT_SOURCE_DIR}/res/devcollect_version.h.in ${generated}/devcollect_version.h @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/res/devcollect.exe.manifest.in ${generated}/devcollect.exe.manifest @ONLY)
add_library(devcollect_resources OBJECT ${resources})
target_include_directories(devcollect_resources PRIVATE ${generated})
# windres reports no dependencies: the files it reads are named here.
set_source_files_properties(${resources} PROPERTIES OBJECT_DEPENDS
  "${PROJECT_SOURCE_DIR}/res/MAINICON.ico;${generated}/devcollect_version.h;${generated}/devcollect.exe.manifest")
