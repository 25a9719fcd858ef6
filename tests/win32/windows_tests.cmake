# The Windows build's tests, run under Wine in one session per run (a fresh
# prefix in build/windows/wine, a virtual screen with a window manager), and
# those that need another screen density in a session of that density beside
# it: each test program is one Wine process.

set(DEVCOLLECT_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for Windows here")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${DEVCOLLECT_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

enable_testing()
set(tests ${PROJECT_SOURCE_DIR}/tests)

add_executable(desktop_keeper WIN32 ${tests}/win32/desktop_keeper.cpp)
devcollect_warnings(desktop_keeper)

# A session in build/windows/FIXTURE, started before the tests that require
# the fixture FIXTURE and stopped after them; wine-session's options
# (--dpi N) follow the name.
function(devcollect_wine_session fixture)
  set(dir ${CMAKE_BINARY_DIR}/${fixture})
  add_test(NAME ${fixture}_session_start
           COMMAND ${tests}/win32/wine-session start ${ARGN} ${dir} $<TARGET_FILE:desktop_keeper>)
  add_test(NAME ${fixture}_session_stop COMMAND ${tests}/win32/wine-session stop ${dir})
  set_tests_properties(${fixture}_session_start PROPERTIES FIXTURES_SETUP ${fixture})
  set_tests_properties(${fixture}_session_stop PROPERTIES FIXTURES_CLEANUP ${fixture})
endfunction()

devcollect_wine_session(wine)

# A GoogleTest program run through wine-run in the session `wine`, or in the
# one that SESSION names; SCREEN serialises the programs that use the
# keyboard and mouse of their session's screen.
function(devcollect_wine_test name)
  cmake_parse_arguments(arg "SCREEN" "SESSION" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT arg_SESSION)
    set(arg_SESSION wine)
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_include_directories(${name} PRIVATE ${tests})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} gtest_main)
  devcollect_warnings(${name})
  add_test(NAME ${name} COMMAND ${tests}/win32/wine-run ${CMAKE_BINARY_DIR}/${arg_SESSION} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED ${arg_SESSION} TIMEOUT 300)
  if(arg_SCREEN)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${arg_SESSION}_screen)
  endif()
endfunction()

devcollect_wine_test(code_page_test SOURCES ${tests}/text/code_page_test.cpp LIBRARIES devcollect_text)
devcollect_wine_test(forms_core_test SOURCES ${tests}/forms_core/forms_core_test.cpp LIBRARIES devcollect_forms_core)
devcollect_embed_form(forms_core_test ${PROJECT_SOURCE_DIR}/src/Unit1.dfm)
devcollect_wine_test(ini_file_kernel32_test SOURCES ${tests}/win32/ini_file_kernel32_test.cpp
                     LIBRARIES devcollect_profile)
# Every lookup row of our profile reader, against kernel32's.
devcollect_wine_test(profile_kernel32_test SOURCES ${tests}/win32/profile_kernel32_test.cpp
                     LIBRARIES devcollect_text)

# A program made as devcollect is, from Unit1.dfm, with test handlers; the
# window tests start it and drive it.
add_executable(test_form_app WIN32 ${tests}/win32/test_form_app.cpp)
devcollect_embed_form(test_form_app ${PROJECT_SOURCE_DIR}/src/Unit1.dfm)
devcollect_embed_form(test_form_app ${tests}/fixtures/Broken.dfm)
target_link_libraries(test_form_app PRIVATE devcollect_forms devcollect_resources)
devcollect_warnings(test_form_app)

add_library(devcollect_screen_driver STATIC ${tests}/win32/screen_driver.cpp)
target_include_directories(devcollect_screen_driver PUBLIC ${tests})
target_link_libraries(devcollect_screen_driver PUBLIC devcollect_text user32)
devcollect_warnings(devcollect_screen_driver)

devcollect_wine_test(window_test SCREEN SOURCES ${tests}/win32/window_test.cpp
                     LIBRARIES devcollect_screen_driver)
add_dependencies(window_test test_form_app)
devcollect_wine_test(scroll_test SCREEN SOURCES ${tests}/win32/scroll_test.cpp
                     LIBRARIES devcollect_screen_driver)
add_dependencies(scroll_test test_form_app)

# The programs import only system DLLs. Point DEVCOLLECT_IMPORTS_CHECKED at
# another program to check it too.
find_program(DEVCOLLECT_OBJDUMP NAMES i686-w64-mingw32-objdump REQUIRED)
add_test(NAME imports_test_form_app
         COMMAND ${tests}/win32/imports_test.sh ${DEVCOLLECT_OBJDUMP} $<TARGET_FILE:test_form_app>)
add_executable(imports_sample ${tests}/win32/imports_sample.cpp)
target_link_libraries(imports_sample PRIVATE advapi32)
add_test(NAME imports_check_refuses_other_dlls
         COMMAND ${tests}/win32/imports_test.sh ${DEVCOLLECT_OBJDUMP} $<TARGET_FILE:imports_sample>)
set_tests_properties(imports_check_refuses_other_dlls PROPERTIES
  PASS_REGULAR_EXPRESSION "imports advapi32.dll, which is not a system DLL of the list")

# The form at 120 pixels per inch, in a session of that density, and at 144
# in another.
devcollect_wine_session(wine_120dpi --dpi 120)
devcollect_wine_test(density_test SESSION wine_120dpi SOURCES ${tests}/win32/density_test.cpp
                     LIBRARIES devcollect_forms devcollect_resources)
devcollect_embed_form(density_test ${PROJECT_SOURCE_DIR}/src/Unit1.dfm)
set_tests_properties(density_test PROPERTIES ENVIRONMENT DEVCOLLECT_SESSION_DPI=120)
devcollect_wine_session(wine_144dpi --dpi 144)
add_test(NAME density_test_144dpi
         COMMAND ${tests}/win32/wine-run ${CMAKE_BINARY_DIR}/wine_144dpi $<TARGET_FILE:density_test>)
set_tests_properties(density_test_144dpi PROPERTIES FIXTURES_REQUIRED wine_144dpi TIMEOUT 300
                                                    ENVIRONMENT DEVCOLLECT_SESSION_DPI=144)

devcollect_wine_test(form_win32_test SOURCES ${tests}/win32/form_win32_test.cpp
                     LIBRARIES devcollect_forms devcollect_resources)
devcollect_embed_form(form_win32_test ${PROJECT_SOURCE_DIR}/src/Unit1.dfm)
devcollect_embed_form(form_win32_test ${tests}/fixtures/Broken.dfm)

# The real program under Wine, as a person uses it, on the fixed path
# C:\\Result and the session's drive D:. It stands beside the test programs,
# which start it from their own folder.
set_target_properties(devcollect PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
devcollect_wine_test(program_wine_test SCREEN SOURCES ${tests}/win32/program_wine_test.cpp
                     LIBRARIES devcollect_screen_driver)
# The station's configuration file and the lines of its run, which the Linux
# build's program_qt_test reads from tests/fixtures, beside the test program.
foreach(fixture station.ini station.lines)
  configure_file(${tests}/fixtures/${fixture} ${CMAKE_BINARY_DIR}/fixtures/${fixture} COPYONLY)
endforeach()
add_dependencies(program_wine_test devcollect)
add_test(NAME imports_test_devcollect
         COMMAND ${tests}/win32/imports_test.sh ${DEVCOLLECT_OBJDUMP} $<TARGET_FILE:devcollect>)

# The version block, the resources' language and the application manifest,
# in the program and in a test program that links the same resources.
devcollect_wine_test(resources_test SOURCES ${tests}/win32/resources_test.cpp
                     LIBRARIES devcollect_resources version ole32 oleaut32 uuid)
target_compile_definitions(resources_test PRIVATE "DEVCOLLECT_TEST_VERSION=L\"${PROJECT_VERSION}\"")
add_dependencies(resources_test devcollect)

# The installer, in a session of its own, so that it installs into a fresh
# prefix: the MSI of this build (packaging/windows_package.cmake), the same
# version built again, and an older release.
devcollect_windows_msi(msi_test_rebuilt ${CMAKE_BINARY_DIR}/msi_test/devcollect-${PROJECT_VERSION}-rebuilt.msi
                       ${PROJECT_VERSION})
set(older_release 0.0.1)
devcollect_windows_msi(msi_test_older ${CMAKE_BINARY_DIR}/msi_test/devcollect-${older_release}-win32.msi
                       ${older_release})
devcollect_wine_session(wine_msi)
devcollect_wine_test(msi_test SCREEN SESSION wine_msi SOURCES ${tests}/win32/msi_test.cpp
                     LIBRARIES devcollect_screen_driver msi ole32 uuid)
target_compile_definitions(msi_test PRIVATE "DEVCOLLECT_TEST_VERSION=L\"${PROJECT_VERSION}\""
                                            "DEVCOLLECT_TEST_OLDER_VERSION=L\"${older_release}\"")
add_dependencies(msi_test devcollect_msi msi_test_rebuilt msi_test_older)
