# Per-target include directories: a target sees its own folders and, through
# what it links, the layers below it, so that a folder can include only what
# its target links. A target's directory in the build tree holds links to the
# source folders (or single headers) it may name as "folder/Header.h"; an
# include of a layer the target does not link is not found.
set(IRLEARNER_LAYER_DIR ${CMAKE_BINARY_DIR}/layers)

function(irlearner_layer target scope)
  set(dir ${IRLEARNER_LAYER_DIR}/${target})
  foreach(path ${ARGN})
    get_filename_component(parent ${dir}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${dir}/${path})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${path} ${dir}/${path} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${dir}>)
endfunction()
