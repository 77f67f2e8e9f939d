# The steadier figure against Google Benchmark on the same candidates, and a
# known background load for such measurements.
find_package(benchmark CONFIG REQUIRED)
add_executable(peer-bench ${CMAKE_CURRENT_SOURCE_DIR}/tools/peer-bench/main.cpp)
target_link_libraries(peer-bench PRIVATE charpos_core benchmark::benchmark)

find_package(Threads REQUIRED)
add_executable(load ${CMAKE_CURRENT_SOURCE_DIR}/tools/load/main.cpp)
target_link_libraries(load PRIVATE charpos_platform Threads::Threads)
