# The platform layers' headers. Each library exports only its layer's public
# headers, and only the layer's own libraries and tests see the rest, so the
# build itself stops one layer from including another's implementation
# headers. Both are folders of links in the build tree, which keep the
# headers where they are and the includes as they read ("shell/shell_api.h"):
#   layer_headers/public/LAYER/LAYER/NAME.h    a link to each public header
#   layer_headers/internal/LAYER/LAYER         a link to the layer's folder
# No include path holds src/platform itself.

set(DEVCOLLECT_PLATFORM_DIR ${PROJECT_SOURCE_DIR}/src/platform)

# devcollect_public_headers(TARGET LAYER HEADER...): TARGET, a library of the
# layer src/platform/LAYER, exports HEADER... (names in that folder) as
# "LAYER/HEADER" to whatever links it.
function(devcollect_public_headers target layer)
  set(root ${CMAKE_BINARY_DIR}/layer_headers/public/${layer})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${layer})
  foreach(header ${ARGN})
    if(NOT EXISTS ${DEVCOLLECT_PLATFORM_DIR}/${layer}/${header})
      message(FATAL_ERROR "devcollect_public_headers: ${layer}/${header} does not exist")
    endif()
    file(CREATE_LINK ${DEVCOLLECT_PLATFORM_DIR}/${layer}/${header} ${root}/${layer}/${header} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL INTERFACE_LIBRARY)
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# devcollect_layer_internals(TARGET LAYER...): TARGET, a library of each LAYER
# or a test or benchmark of it, also finds the layer's implementation headers
# as "LAYER/NAME.h".
function(devcollect_layer_internals target)
  foreach(layer ${ARGN})
    set(root ${CMAKE_BINARY_DIR}/layer_headers/internal/${layer})
    if(NOT EXISTS ${root}/${layer})
      file(MAKE_DIRECTORY ${root})
      file(CREATE_LINK ${DEVCOLLECT_PLATFORM_DIR}/${layer} ${root}/${layer} SYMBOLIC)
    endif()
    target_include_directories(${target} PRIVATE ${root})
  endforeach()
endfunction()
