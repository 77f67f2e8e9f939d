# Run spreads of the benchmark value beside those of steadier figures, for one
# copy of every group.
add_executable(stable-bench ${CMAKE_CURRENT_SOURCE_DIR}/tools/stable-bench/main.cpp)
target_link_libraries(stable-bench PRIVATE charpos_core)
