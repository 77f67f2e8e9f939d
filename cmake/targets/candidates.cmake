# The candidates' machine code, read back from the linked test binary with
# objdump: instruction set of the portable and integer groups, and copies that
# are the same code while groups are not.
foreach(check instruction-set distinct-code)
  add_test(NAME candidates.machine-code.${check}
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/candidates/check_machine_code.sh ${check}
                   ${CMAKE_OBJDUMP} ${CMAKE_NM} $<TARGET_FILE:tests_candidates>
                   ${CMAKE_CURRENT_SOURCE_DIR}/candidates/CandidateCatalogue.h)
endforeach()
