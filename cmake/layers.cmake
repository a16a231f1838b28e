# Layers: every target sees only the folders of its own layer and of the
# layers it links, so that an include of a higher layer fails to build.
#
# Sources include by the path of a folder inside its group ("core/error.h"
# for lib/core/error.h, "sim/engine/db.h" for standin/sim/engine/db.h), so
# each target's include directory is a folder of the build tree that holds
# links named after the source folders it may reach, and nothing else:
#
#   vortel_layer(vortel_sim FOLDERS standin/sim)
#
# gives build/<preset>/layers/vortel_sim/sim -> <source>/standin/sim and puts
# layers/vortel_sim on the include path of vortel_sim and of every target
# that links it. A target that does not link vortel_sim has no "sim/" on its
# path: #include "sim/engine/db.h" there is "No such file or directory".
#
# FILES exposes single headers instead of whole folders (the RFC binding
# declarations in lib/core/, which the stand-in RFC library implements).
#
# The groups of the top level (lib/ what a site links, src/ the commands,
# standin/ what stands in for SAP) are left out of the include path, so a
# folder keeps its include name wherever its group puts it.
function(vortel_include_name path out)
  string(REGEX REPLACE "^(lib|src|standin)/" "" name "${path}")
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

function(vortel_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "FOLDERS;FILES")
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  file(MAKE_DIRECTORY ${root})
  foreach(folder ${layer_FOLDERS})
    vortel_include_name(${folder} name)
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${name} SYMBOLIC)
  endforeach()
  foreach(header ${layer_FILES})
    vortel_include_name(${header} name)
    get_filename_component(folder ${name} DIRECTORY)
    file(MAKE_DIRECTORY ${root}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${header} ${root}/${name} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
