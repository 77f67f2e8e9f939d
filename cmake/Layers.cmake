# The layer table (cmake/Layers.txt) for the build: charpos_link_layers links
# a target to the libraries of the layers its layer may use, so that what a
# layer links and what the layer check lets it include come from one list.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/Layers.txt charpos_layer_rows REGEX "^[a-z]")
set(CHARPOS_LAYERS)
foreach(row IN LISTS charpos_layer_rows)
  string(REGEX REPLACE "[ \t]+" ";" fields "${row}")
  list(POP_FRONT fields layer path)
  list(APPEND CHARPOS_LAYERS ${layer})
  set(CHARPOS_LAYER_USES_${layer} ${fields})
endforeach()
unset(charpos_layer_rows)

# charpos_link_layers(TARGET LAYER PUBLIC|PRIVATE|INTERFACE): the libraries of
# the layers LAYER may use, charpos_<layer> each, in the table's order.
function(charpos_link_layers target layer scope)
  if(NOT layer IN_LIST CHARPOS_LAYERS)
    message(FATAL_ERROR "${target}: there is no layer '${layer}' in cmake/Layers.txt")
  endif()
  set(libraries)
  foreach(used IN LISTS CHARPOS_LAYER_USES_${layer})
    list(APPEND libraries charpos_${used})
  endforeach()
  if(libraries)
    target_link_libraries(${target} ${scope} ${libraries})
  endif()
endfunction()

# The tests run in the top of the build tree, wherever their folder is.
function(charpos_add_test name)
  add_test(NAME ${name} COMMAND ${ARGN} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()

# charpos_add_layer_tests(LAYER): tests_LAYER from the GoogleTest sources in
# this folder, each test found in it one CTest test.
function(charpos_add_layer_tests layer)
  file(GLOB layer_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.S)
  add_executable(tests_${layer} ${layer_tests})
  target_link_libraries(tests_${layer} PRIVATE charpos_test_support GTest::gmock GTest::gtest_main)
  # Rows run in runner processes need charpos, the runner program.
  add_dependencies(tests_${layer} charpos)
  gtest_discover_tests(tests_${layer} DISCOVERY_TIMEOUT 60 WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# charpos_use_owncandidates(TARGET): TARGET loads the test candidate files,
# finds them in OWNCANDIDATES_DIR and has them built first.
function(charpos_use_owncandidates target)
  add_dependencies(${target} owncandidate-objects)
  target_compile_definitions(${target} PRIVATE "OWNCANDIDATES_DIR=\"${OWNCANDIDATES_DIR}\"")
endfunction()

# Every layer the table names has its library once the layer folders are
# read (main's is the charpos program): a row without one would link nothing.
function(charpos_check_layer_libraries)
  foreach(layer IN LISTS CHARPOS_LAYERS)
    set(library charpos_${layer})
    if(layer STREQUAL "main")
      set(library charpos)
    endif()
    if(NOT TARGET ${library})
      message(FATAL_ERROR "cmake/Layers.txt names the layer '${layer}', but no folder builds ${library}")
    endif()
  endforeach()
endfunction()
