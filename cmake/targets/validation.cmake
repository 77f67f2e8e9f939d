# Validate All's wall time beside the bare candidate calls of the same probes.
add_executable(validation-bench ${CMAKE_CURRENT_SOURCE_DIR}/tools/validation-bench/main.cpp)
target_link_libraries(validation-bench PRIVATE charpos_app)
