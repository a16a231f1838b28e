# Layers: every target sees only the folders of its own layer and of the
# layers it links, so that an include of a higher layer fails to build.
#
# Sources include by path from the project root ("core/error.h"), so each
# target's include directory is a folder of the build tree that holds links
# named after the source folders it may reach, and nothing else:
#
#   vortel_layer(vortel_sim FOLDERS sim)
#
# gives build/<preset>/layers/vortel_sim/sim -> <source>/sim and puts
# layers/vortel_sim on the include path of vortel_sim and of every target
# that links it. A target that does not link vortel_sim has no "sim/" on its
# path: #include "sim/engine/db.h" there is "No such file or directory".
#
# FILES exposes single headers instead of whole folders (the RFC binding
# declarations in core/, which the stand-in RFC library implements).
function(vortel_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "FOLDERS;FILES")
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  file(MAKE_DIRECTORY ${root})
  foreach(folder ${layer_FOLDERS})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  foreach(header ${layer_FILES})
    get_filename_component(folder ${header} DIRECTORY)
    file(MAKE_DIRECTORY ${root}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${header} ${root}/${header} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
