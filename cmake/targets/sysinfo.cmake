# charpos-cpuinfo: what the tool makes of this processor or of a CPUID dump.
add_executable(charpos-cpuinfo ${CMAKE_CURRENT_SOURCE_DIR}/tools/cpuinfo/main.cpp)
target_link_libraries(charpos-cpuinfo PRIVATE charpos_core)
set_target_properties(charpos-cpuinfo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

set(CPUINFO_DATA ${CMAKE_CURRENT_SOURCE_DIR}/tests/sysinfo/data)
set(CPUINFO_CHECK ${CPUINFO_DATA}/CheckCpuinfoOutput.cmake)

# On this machine: the fourteen lines, and the kernel's view of vendor,
# family, model and flags.
add_test(NAME charpos-cpuinfo.this-machine
         COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:charpos-cpuinfo> -DMODE=machine
                 -P ${CPUINFO_CHECK})

# Replayed dumps against the lines worked out by hand.
foreach(dump athlon64x2 pentium3 family23)
  add_test(NAME charpos-cpuinfo.replay-${dump}
           COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:charpos-cpuinfo> -DMODE=replay
                   -DDUMP=${CPUINFO_DATA}/${dump}.dump -DEXPECTED=${CPUINFO_DATA}/${dump}.expected
                   -P ${CPUINFO_CHECK})
endforeach()

add_test(NAME charpos-cpuinfo.malformed-dump
         COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:charpos-cpuinfo> -DMODE=malformed
                 -DDUMP=${CPUINFO_DATA}/malformed.dump -P ${CPUINFO_CHECK})
