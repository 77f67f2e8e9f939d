# The harness floor and, per real candidate, its benchmark value and its run
# spread over repeated runs.
add_executable(benchmark-bench ${CMAKE_CURRENT_SOURCE_DIR}/tools/benchmark-bench/main.cpp)
target_link_libraries(benchmark-bench PRIVATE charpos_benchmark)
