# A user's own candidates: the example sources built exactly as a user builds
# them, small shared objects that the loader and strict-check tests load, and
# the program that times the strict check over the built-in rows.
set(OWNCANDIDATES_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/tests/owncandidates)
set(OWNCANDIDATES_DIR ${CMAKE_BINARY_DIR}/owncandidates)
set(EXAMPLES_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/examples)

# Built with the plain compiler line of a user, not with the project's flags
# (those are for a non-PIC executable). The routines that must be right take
# the tool's own reference scan (candidates/ReferenceCharPos.h, plain C) or the
# tests' assembly one (tests/support/RightAnswerAsm.h).
set(OWN_CC ${CMAKE_C_COMPILER})
set(OWN_INCLUDE ${CMAKE_CURRENT_SOURCE_DIR})
function(add_own_object name)
  cmake_parse_arguments(OWN "" "" "FLAGS;SOURCES" ${ARGN})
  set(sources)
  foreach(source ${OWN_SOURCES})
    list(APPEND sources ${OWNCANDIDATES_SOURCE}/${source})
  endforeach()
  add_custom_command(OUTPUT ${OWNCANDIDATES_DIR}/${name}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${OWNCANDIDATES_DIR}
                     COMMAND ${OWN_CC} ${OWN_FLAGS} -I${OWN_INCLUDE} -o ${OWNCANDIDATES_DIR}/${name} ${sources}
                     DEPENDS ${sources} ${OWN_INCLUDE}/candidates/ReferenceCharPos.h
                             ${OWN_INCLUDE}/tests/support/RightAnswerAsm.h
                     COMMENT "Building the test candidate file ${name}"
                     VERBATIM)
  set_property(GLOBAL APPEND PROPERTY OWNCANDIDATE_OBJECTS ${OWNCANDIDATES_DIR}/${name})
endfunction()

add_own_object(libbroken.so FLAGS -m32 -O2 -msse2 -shared -fPIC SOURCES Broken.S BrokenC.c)
add_own_object(libwrong.so FLAGS -m32 -O2 -shared -fPIC SOURCES Wrong.c)
add_own_object(libseveral.so FLAGS -m32 -O2 -shared -fPIC SOURCES Several.c)
add_own_object(libnocandidates.so FLAGS -m32 -O2 -shared -fPIC SOURCES NoCandidates.c)
add_own_object(libsixtyfour.so FLAGS -m64 -O2 -shared -fPIC SOURCES Several.c)
add_own_object(relocatable.o FLAGS -m32 -O2 -c SOURCES Several.c)
# What a routine may do to its runner process, each beside a correct routine.
add_own_object(libmisbehaving.so FLAGS -m32 -O2 -shared -fPIC -pthread SOURCES Misbehaving.c)
add_own_object(libslow.so FLAGS -m32 -O2 -shared -fPIC SOURCES Slow.c)
add_own_object(libempty.so FLAGS -m32 -O2 -shared -fPIC SOURCES Empty.c)
add_own_object(libinitcrashes.so FLAGS -m32 -O2 -shared -fPIC -DCRASHES SOURCES Initialisation.c)
add_own_object(libinitloops.so FLAGS -m32 -O2 -shared -fPIC -DLOOPS SOURCES Initialisation.c)
add_own_object(libinitexits.so FLAGS -m32 -O2 -shared -fPIC -DEXITS SOURCES Initialisation.c)
# C++ without extern "C", and files whose constructors fault while loading.
add_own_object(libmangled.so FLAGS -m32 -O2 -shared -fPIC SOURCES Mangled.cpp)
foreach(fault segv:1 ill:2 fpe:3 abort:4)
  string(REPLACE ":" ";" fault ${fault})
  list(GET fault 0 fault_name)
  list(GET fault 1 fault_number)
  add_own_object(libinit${fault_name}.so FLAGS -m32 -O0 -shared -fPIC -DFAULT=${fault_number} SOURCES InitFault.c)
endforeach()

add_custom_command(OUTPUT ${OWNCANDIDATES_DIR}/examples/libexample_c.so ${OWNCANDIDATES_DIR}/examples/libexample_asm.so
                   COMMAND ${CMAKE_COMMAND} -E env CC=${OWN_CC} sh ${EXAMPLES_SOURCE}/build.sh
                           ${OWNCANDIDATES_DIR}/examples
                   DEPENDS ${EXAMPLES_SOURCE}/build.sh ${EXAMPLES_SOURCE}/charpos_example.c
                           ${EXAMPLES_SOURCE}/charpos_example.S
                   COMMENT "Building the example candidates with examples/build.sh"
                   VERBATIM)

get_property(owncandidate_objects GLOBAL PROPERTY OWNCANDIDATE_OBJECTS)
add_custom_target(owncandidate-objects ALL
                  DEPENDS ${owncandidate_objects} ${OWNCANDIDATES_DIR}/examples/libexample_c.so
                          ${OWNCANDIDATES_DIR}/examples/libexample_asm.so)

# The test executables are defined after this file is read. A deferred call
# reads its variables only when it runs, so the names are put in now.
foreach(test_target tests_candidates tests_validation tests_runner tests_app tests_qt)
  cmake_language(EVAL CODE "
    cmake_language(DEFER CALL add_dependencies ${test_target} owncandidate-objects)
    cmake_language(DEFER CALL target_compile_definitions ${test_target} PRIVATE
                   [[OWNCANDIDATES_DIR=\"${OWNCANDIDATES_DIR}\"]])")
endforeach()

# How long the strict check takes, per built-in candidate and for all eighty.
add_executable(strict-check-bench ${CMAKE_CURRENT_SOURCE_DIR}/tools/strict-check-bench/main.cpp)
target_link_libraries(strict-check-bench PRIVATE charpos_core)

# End to end: the program with these files on its command line.
add_test(NAME e2e_own_candidates_headless
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/own_candidates_headless.sh $<TARGET_FILE:charpos>
                 ${OWNCANDIDATES_DIR})
set_tests_properties(e2e_own_candidates_headless PROPERTIES TIMEOUT 600 LABELS e2e)
# Routines that misbehave in their runner process, one run per way of running them.
foreach(mode validate check bench batch slow init interrupt)
  add_test(NAME e2e_runner_misbehaving_${mode}
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/runner_misbehaving.sh $<TARGET_FILE:charpos>
                   ${OWNCANDIDATES_DIR} ${mode})
  set_tests_properties(e2e_runner_misbehaving_${mode} PROPERTIES TIMEOUT 600 LABELS e2e)
endforeach()

# The timed-call floor in the tool's process against the floor in a runner.
add_executable(runner-floor ${CMAKE_CURRENT_SOURCE_DIR}/tools/runner-floor/main.cpp)
target_link_libraries(runner-floor PRIVATE charpos_core)
add_dependencies(runner-floor charpos owncandidate-objects)
add_test(NAME e2e_own_candidate_faults
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/own_candidate_faults.sh $<TARGET_FILE:charpos>
                 ${OWNCANDIDATES_DIR})
set_tests_properties(e2e_own_candidate_faults PROPERTIES TIMEOUT 600 LABELS e2e)
add_test(NAME e2e_wrong_results_headless
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/wrong_results_headless.sh $<TARGET_FILE:charpos>
                 ${OWNCANDIDATES_DIR})
set_tests_properties(e2e_wrong_results_headless PROPERTIES TIMEOUT 600 LABELS e2e)
