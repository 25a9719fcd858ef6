# The Windows build's tests, run under Wine in one session per run (a fresh
# prefix in build/windows/wine, a virtual screen with a window manager):
# each test program is one Wine process.

set(DEVCOLLECT_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for Windows here")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${DEVCOLLECT_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

enable_testing()
set(tests ${PROJECT_SOURCE_DIR}/tests)
set(session ${CMAKE_BINARY_DIR}/wine)
# Every test program runs through wine-run in that session.
set(CMAKE_CROSSCOMPILING_EMULATOR ${tests}/win32/wine-run ${session})

add_test(NAME wine_session_start COMMAND ${tests}/win32/wine-session start ${session})
add_test(NAME wine_session_stop COMMAND ${tests}/win32/wine-session stop ${session})
set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine)

# A GoogleTest program run under Wine; `lock` serialises the programs that
# use the screen's keyboard and mouse.
function(devcollect_wine_test name)
  cmake_parse_arguments(arg "SCREEN" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_include_directories(${name} PRIVATE ${tests})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} gtest_main)
  devcollect_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)
  if(arg_SCREEN)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK screen)
  endif()
endfunction()

devcollect_wine_test(code_page_test SOURCES ${tests}/text/code_page_test.cpp LIBRARIES devcollect_text)
devcollect_wine_test(form_description_test SOURCES ${tests}/forms/form_description_test.cpp
                     LIBRARIES devcollect_forms_core)
devcollect_embed_form(form_description_test ${PROJECT_SOURCE_DIR}/src/Unit1.dfm)
devcollect_wine_test(ini_file_kernel32_test SOURCES ${tests}/win32/ini_file_kernel32_test.cpp
                     LIBRARIES devcollect_profile)
