# The layer graph of the source tree, as the build states it (the project's
# own helper; not installed).
#
#   mpsdk_layer(<target> <folder>...)
#
# says that the files under the folders (relative to the project's source
# folder) belong to <target>: a file there may include a <mpsdk/X/...> header
# only of its own target or of a target that <target> links (directly, or
# through the public links of those). At the end of the configure step the
# graph is written to ${PROJECT_BINARY_DIR}/layers/graph.txt, which the test
# Layers.EveryIncludeFollowsTheLinks (tests/layers/check_layers.py) reads.
#
# A target that stands for several layers (mpsdk::framework, made of the
# framework's parts) names them in its property MPSDK_LAYER_PARTS; a link to
# it counts as a link to each of them.

function(mpsdk_layer target)
  set_property(TARGET ${target} APPEND PROPERTY MPSDK_LAYER_FOLDERS ${ARGN})
  set_property(GLOBAL APPEND PROPERTY MPSDK_LAYERS ${target})
endfunction()

# The layers a list of link items names: generator expressions that only say
# where a target is used ($<BUILD_INTERFACE:...>, $<LINK_ONLY:...>) are seen
# through, aliases resolved, anything that is no layer dropped.
function(_mpsdk_layer_links out)
  set(result "")
  foreach(item IN LISTS ARGN)
    string(REGEX REPLACE "^\\$<(BUILD_INTERFACE|LINK_ONLY):(.*)>$" "\\2" item "${item}")
    if(NOT TARGET "${item}")
      continue()
    endif()
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      set(item ${aliased})
    endif()
    get_target_property(parts ${item} MPSDK_LAYER_PARTS)
    get_target_property(folders ${item} MPSDK_LAYER_FOLDERS)
    if(parts)
      list(APPEND result ${parts})
    elseif(folders)
      list(APPEND result ${item})
    elseif(NOT item IN_LIST _mpsdk_layer_seen)
      # No layer (a library of the tests, Cairo's backend): what it passes
      # on publicly reaches the target linking it.
      list(APPEND _mpsdk_layer_seen ${item})
      get_target_property(passed ${item} INTERFACE_LINK_LIBRARIES)
      if(passed)
        _mpsdk_layer_links(through ${passed})
        list(APPEND result ${through})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# One line per layer: target|folders|every link|public links.
function(mpsdk_write_layer_graph)
  get_property(layers GLOBAL PROPERTY MPSDK_LAYERS)
  list(REMOVE_DUPLICATES layers)
  set(text "")
  foreach(layer IN LISTS layers)
    get_target_property(folders ${layer} MPSDK_LAYER_FOLDERS)
    get_target_property(type ${layer} TYPE)
    set(all "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(all ${layer} LINK_LIBRARIES)
      if(NOT all)
        set(all "")
      endif()
    endif()
    get_target_property(public ${layer} INTERFACE_LINK_LIBRARIES)
    if(NOT public)
      set(public "")
    endif()
    _mpsdk_layer_links(all ${all} ${public})
    _mpsdk_layer_links(public ${public})
    list(REMOVE_ITEM all ${layer})
    list(REMOVE_ITEM public ${layer})
    list(JOIN folders "," folders)
    list(JOIN all "," all)
    list(JOIN public "," public)
    string(APPEND text "${layer}|${folders}|${all}|${public}\n")
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/layers/graph.txt "${text}")
endfunction()
