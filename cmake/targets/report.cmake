# The report-file tests run this helper as a process of its own: under an
# unprivileged user, two at once, or killed part-way through an append.
add_executable(report-file-helper ${CMAKE_CURRENT_SOURCE_DIR}/tests/report/helper/main.cpp)
target_link_libraries(report-file-helper PRIVATE charpos_report)
set_target_properties(report-file-helper PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
# tests_report is defined after this file is read; it finds the helper beside
# itself, so building it builds the helper too.
cmake_language(DEFER CALL add_dependencies tests_report report-file-helper)
# How long reading a large collection of results for --standings takes, and
# how much memory it needs.
add_executable(standings-bench ${CMAKE_CURRENT_SOURCE_DIR}/tools/standings-bench/main.cpp)
target_link_libraries(standings-bench PRIVATE charpos_report charpos_candidates)
