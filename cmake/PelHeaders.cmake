# pel_public_headers(TARGET target DIR folder PREFIX include/prefix)
# Gives `target` an include folder in the build tree that holds only the
# headers of `folder` (as symbolic links), under `prefix`: a library that
# links `target` can include "prefix/x.h" for those headers and for nothing
# else of the source tree. This is how the build refuses an include across
# a module boundary that the link graph does not allow.
function(pel_public_headers)
  cmake_parse_arguments(H "" "TARGET;DIR;PREFIX" "" ${ARGN})
  get_target_property(kind ${H_TARGET} TYPE)
  set(scope PUBLIC)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  endif()
  set(root ${PROJECT_BINARY_DIR}/include/${H_TARGET})
  file(GLOB headers CONFIGURE_DEPENDS ${H_DIR}/*.h)
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${H_PREFIX})
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${H_PREFIX}/${name} SYMBOLIC)
  endforeach()
  target_include_directories(${H_TARGET} ${scope} ${root})
endfunction()
