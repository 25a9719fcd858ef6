# The Windows build, included by the top-level CMakeLists.txt when the
# toolchain targets Windows (the `windows` preset). kernel32, user32 and
# shell32 take the place of the Linux stand-ins: the profile reader, the path
# layer, the copy engine and the Qt windows are not built here.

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

set(platform ${PROJECT_SOURCE_DIR}/src/platform)
include(${platform}/public_headers.cmake)

# The system's declarations under the stand-ins' header names
# ("windows_types.h", "profile/private_profile.h", "shell/shell_api.h").
add_library(devcollect_windows_api INTERFACE)
target_include_directories(devcollect_windows_api INTERFACE ${platform}/windows_api)

add_library(devcollect_text STATIC ${platform}/text/ansi_text.cpp ${platform}/text/cp949_win32.cpp
                            ${platform}/text/unicode.cpp)
devcollect_public_headers(devcollect_text text ${devcollect_text_public})
devcollect_warnings(devcollect_text)

# TIniFile alone: its profile functions are the system's (windows_api).
add_library(devcollect_profile STATIC ${platform}/profile/ini_file.cpp)
devcollect_public_headers(devcollect_profile profile ini_file.h)
target_link_libraries(devcollect_profile PUBLIC devcollect_windows_api devcollect_text kernel32)
devcollect_warnings(devcollect_profile)

# The shell's file operation is shell32's SHFileOperationA.
add_library(devcollect_shell INTERFACE)
target_link_libraries(devcollect_shell INTERFACE devcollect_windows_api shell32)

add_library(devcollect_forms_core STATIC
  ${platform}/forms/error_text.cpp
  ${platform}/forms/form_bindings.cpp
  ${platform}/forms/form_description.cpp
  ${platform}/forms/form_layout.cpp)
devcollect_public_headers(devcollect_forms_core forms ${devcollect_forms_public})
devcollect_layer_internals(devcollect_forms_core forms)
target_link_libraries(devcollect_forms_core PUBLIC devcollect_text)
devcollect_warnings(devcollect_forms_core)

# The framework layer's Win32 side. IMM32 is linked for the list's input
# method (ImeName): finding an input method by its name needs
# ImmGetDescriptionW and ImmIsIME, which only imm32 has.
add_library(devcollect_forms STATIC
  ${platform}/forms/application_forms.cpp
  ${platform}/forms/form_loading.cpp
  ${platform}/forms/win32/client_scroll.cpp
  ${platform}/forms/win32/win32_application.cpp
  ${platform}/forms/win32/win32_controls.cpp
  ${platform}/forms/win32/win32_dialogs.cpp
  ${platform}/forms/win32/win32_form.cpp)
devcollect_layer_internals(devcollect_forms forms)
target_link_libraries(devcollect_forms PUBLIC devcollect_windows_api devcollect_forms_core user32 gdi32 imm32)
devcollect_warnings(devcollect_forms)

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
