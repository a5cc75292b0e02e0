# The layers of the program and what each may see, in one place. Every
# library of a layer compiles against an include root of its own that holds
# only its own folder and the folders of the layers below it (symbolic links
# into the source tree), so a file that includes a header of a layer above
# its own does not compile. Tests, benchmarks and fuzz targets see the whole
# tree.
#
#   layer      sees (itself first)
set(QUORLE_LAYER_runtime  runtime)
set(QUORLE_LAYER_platform platform runtime)
set(QUORLE_LAYER_console  console platform runtime)
set(QUORLE_LAYER_store    store runtime)
set(QUORLE_LAYER_dialogue dialogue store console platform runtime)
set(QUORLE_LAYER_tools    tools store runtime)
set(QUORLE_LAYER_app      app tools dialogue store console platform runtime)
set(QUORLE_LAYER_messages messages)
# Lowest first, the order in which the build adds their folders.
set(QUORLE_LAYERS runtime platform console store dialogue tools messages app)

if(NOT DEFINED QUORLE_LAYER_ROOTS)
  set(QUORLE_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layer-roots)
endif()

# The include root of a layer: <build>/layer-roots/<layer>/<folder> for each
# folder it sees.
function(quorle_layer_root out layer)
  if(NOT DEFINED QUORLE_LAYER_${layer})
    message(FATAL_ERROR "no layer named ${layer} (cmake/layers.cmake)")
  endif()
  set(root ${QUORLE_LAYER_ROOTS}/${layer})
  # A folder the layer no longer sees goes (a build tree made before the
  # table changed).
  file(GLOB present RELATIVE ${root} ${root}/*)
  foreach(folder ${present})
    if(NOT folder IN_LIST QUORLE_LAYER_${layer})
      file(REMOVE ${root}/${folder})
    endif()
  endforeach()
  foreach(folder ${QUORLE_LAYER_${layer}})
    if(NOT EXISTS ${root}/${folder})
      file(MAKE_DIRECTORY ${root})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# Compiles the target as part of the layer: its sources see the layer's root
# and nothing else of the tree.
function(quorle_layer target layer)
  quorle_layer_root(root ${layer})
  target_include_directories(${target} PRIVATE ${root})
endfunction()
