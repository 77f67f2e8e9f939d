# charpos-cpuinfo: what the tool makes of this processor or of a CPUID dump.
add_executable(charpos-cpuinfo ${CMAKE_CURRENT_SOURCE_DIR}/tools/cpuinfo/main.cpp)
target_link_libraries(charpos-cpuinfo PRIVATE charpos_sysinfo)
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

# Files that hold no processor: refused by name with exit code 2, and no
# processor of zeros printed.
function(add_cpuinfo_refusal name dump reason)
  add_test(NAME charpos-cpuinfo.refuses-${name}
           COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:charpos-cpuinfo> -DMODE=refused -DDUMP=${dump}
                   "-DMESSAGE=${reason}" ${ARGN} -P ${CPUINFO_CHECK})
endfunction()
add_cpuinfo_refusal(empty ${CPUINFO_DATA}/empty.dump "no CPUID answers in it")
add_cpuinfo_refusal(comments-only ${CPUINFO_DATA}/comments.dump "no CPUID answers in it")
add_cpuinfo_refusal(no-leaf-0 ${CPUINFO_DATA}/no-leaf0.dump "no answer for leaf 0")
add_cpuinfo_refusal(folder ${CPUINFO_DATA} "is a folder")
# One byte above 4 MB of well-formed lines: refused before it is parsed.
add_cpuinfo_refusal(huge huge.dump "larger than 4 MB" -DHUGE=4194305)
