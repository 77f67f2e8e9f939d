# The window (app/qt/, the only Qt code), the charpos executable, the view test
# and the end-to-end runs of the executable.
find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport Charts Test)

file(GLOB VIEW_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/app/qt/*.cpp
                                         ${CMAKE_CURRENT_SOURCE_DIR}/app/qt/*.h)
add_library(charpos_view STATIC ${VIEW_SOURCES})
set_target_properties(charpos_view PROPERTIES AUTOMOC ON)
target_link_libraries(charpos_view PUBLIC charpos_app Qt6::Widgets Qt6::PrintSupport Qt6::Charts)

add_executable(charpos ${CMAKE_CURRENT_SOURCE_DIR}/app/main.cpp)
target_link_libraries(charpos PRIVATE charpos_view)
set_target_properties(charpos PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# End-to-end: each script runs the program in a fresh temporary folder.
set(E2E_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e)
foreach(e2e validate_headless delete_headless noswitch_headless help stale_display failure_headless
            bench_headless compare_headless validate_export_headless unknown_option scripts_output
            interrupt_headless output_files_headless standings_headless)
  add_test(NAME e2e_${e2e} COMMAND sh ${E2E_DIR}/${e2e}.sh $<TARGET_FILE:charpos>)
  set_tests_properties(e2e_${e2e} PROPERTIES TIMEOUT 600 LABELS e2e)
endforeach()
add_test(NAME e2e_locale_headless COMMAND sh ${E2E_DIR}/locale_headless.sh $<TARGET_FILE:charpos>)
set_tests_properties(e2e_locale_headless PROPERTIES TIMEOUT 600 LABELS e2e SKIP_RETURN_CODE 77)
add_test(NAME e2e_priority_nobody COMMAND sh ${E2E_DIR}/priority_nobody.sh $<TARGET_FILE:charpos>)
set_tests_properties(e2e_priority_nobody PROPERTIES TIMEOUT 600 LABELS e2e SKIP_RETURN_CODE 77)
add_test(NAME e2e_standings_browser COMMAND sh ${E2E_DIR}/standings_browser.sh $<TARGET_FILE:charpos>)
set_tests_properties(e2e_standings_browser PROPERTIES TIMEOUT 600 LABELS e2e SKIP_RETURN_CODE 77)
# One Benchmark All under a virtual display: minutes, so only this once.
add_test(NAME e2e_benchmark_xvfb COMMAND sh ${E2E_DIR}/benchmark_xvfb.sh $<TARGET_FILE:charpos>)
set_tests_properties(e2e_benchmark_xvfb PROPERTIES TIMEOUT 1800 LABELS "e2e;slow")

# The view test drives the real widgets on the offscreen platform.
file(GLOB VIEW_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/qt/*.cpp)
if(VIEW_TEST_SOURCES)
  add_executable(tests_qt ${VIEW_TEST_SOURCES})
  set_target_properties(tests_qt PROPERTIES AUTOMOC ON)
  target_link_libraries(tests_qt PRIVATE charpos_view Qt6::Test)
  add_dependencies(tests_qt charpos)
  add_test(NAME tests_qt COMMAND tests_qt)
  set_tests_properties(tests_qt PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
endif()

# Takes the README's picture of the window under a virtual display.
add_executable(screen-grab ${CMAKE_CURRENT_SOURCE_DIR}/tools/screen-grab/main.cpp)
target_link_libraries(screen-grab PRIVATE Qt6::Gui)

# The program with three broken rows in its table, for the end-to-end run
# that shows a whole Validate All surviving them.
add_executable(charpos-broken-rows ${CMAKE_CURRENT_SOURCE_DIR}/app/main.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/BrokenRowsRegistry.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/BrokenCandidates.S)
target_link_libraries(charpos-broken-rows PRIVATE charpos_view)
add_test(NAME e2e_validate_broken_rows
         COMMAND sh ${E2E_DIR}/validate_broken_rows.sh $<TARGET_FILE:charpos-broken-rows>)
set_tests_properties(e2e_validate_broken_rows PROPERTIES TIMEOUT 600 LABELS e2e)
add_test(NAME e2e_timing_failure_headless
         COMMAND sh ${E2E_DIR}/timing_failure_headless.sh $<TARGET_FILE:charpos-broken-rows>)
set_tests_properties(e2e_timing_failure_headless PROPERTIES TIMEOUT 600 LABELS e2e)
