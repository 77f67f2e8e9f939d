# The sources of a layer for the platform the build is for. The Linux build
# takes the folder's files as they are. The Windows build takes the same
# files, except that a file of the same name in the folder's windows/
# subfolder takes the place of the Linux one; windows/ may also hold files of
# its own. So a layer's system calls live in whole files per platform, and
# what does not touch the system is one file for both.
#
# charpos_layer_sources(VAR PATTERN...): PATTERN as for file(GLOB), relative
# to the folder.
function(charpos_layer_sources var)
  set(patterns)
  foreach(pattern IN LISTS ARGN)
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  if(CHARPOS_WINDOWS)
    set(own_patterns)
    foreach(pattern IN LISTS ARGN)
      list(APPEND own_patterns ${CMAKE_CURRENT_SOURCE_DIR}/windows/${pattern})
    endforeach()
    file(GLOB own CONFIGURE_DEPENDS ${own_patterns})
    foreach(file IN LISTS own)
      get_filename_component(name ${file} NAME)
      list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${name})
    endforeach()
    list(APPEND sources ${own})
  endif()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()
