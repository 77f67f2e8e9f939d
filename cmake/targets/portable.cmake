# The portable candidates: the four copies of a group must be the same machine
# code, only at other addresses. Padding the compiler inserts to align loop
# heads and jump targets depends on the absolute address, so it would differ
# from copy to copy (and would hide the very alignment effects the copies are
# there to measure). Those units are compiled without internal alignment.
set_source_files_properties(
  ${CMAKE_CURRENT_SOURCE_DIR}/candidates/CharPosUnit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/candidates/CharPosWQBUnit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/candidates/CharPosVXNUnit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/candidates/CharPosNoxUnit.cpp
  PROPERTIES COMPILE_OPTIONS "-falign-loops=1;-falign-jumps=1;-falign-labels=1")
