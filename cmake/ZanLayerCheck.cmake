# The include check of the layers: a file may include the headers of its own layer and of the layers below
# it, never those of a layer above. zan_add_layer_check() writes which folders and sources belong to which
# layer (taken from the library targets, so files that move between folders stay with their library) and
# adds the CTest test that runs cmake/CheckLayerIncludes.cmake over them.

# The layers from the lowest up, with their rank. The front end and the viewer stand side by side at the top
# and never include each other.
set(ZAN_LAYER_RANKS
  zan_protocol 0
  zan_platform 1
  zan_core 2
  zan_messages 3
  zan_secure_update 3
  zan_devops 4
  zan_frontend 5
  zan_viewer 5)

function(zan_add_layer_check)
  set(manifest "${CMAKE_BINARY_DIR}/layer-manifest.cmake")
  set(content "# Written by cmake/ZanLayerCheck.cmake: the layers, their ranks, folders and sources.\n")
  string(APPEND content "set(ZAN_SOURCE_ROOT \"${CMAKE_SOURCE_DIR}\")\n")
  set(layers "")
  set(ranks ${ZAN_LAYER_RANKS})
  while(ranks)
    list(POP_FRONT ranks layer rank)
    if(NOT TARGET ${layer})
      continue()
    endif()
    list(APPEND layers ${layer})
    get_target_property(type ${layer} TYPE)
    get_target_property(dir ${layer} SOURCE_DIR)
    set(sources "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(listed ${layer} SOURCES)
      foreach(source IN LISTS listed)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" NORMALIZE OUTPUT_VARIABLE absolute)
        list(APPEND sources "${absolute}")
      endforeach()
      get_target_property(folders ${layer} INCLUDE_DIRECTORIES)
    else()
      get_target_property(folders ${layer} INTERFACE_INCLUDE_DIRECTORIES)
    endif()
    if(NOT folders)
      set(folders "")
    endif()
    # Folders of the source tree only (a layer's include path may also name generated folders).
    set(own "")
    foreach(folder IN LISTS folders)
      cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${folder}" NORMALIZE inside)
      if(inside)
        list(APPEND own "${folder}")
      endif()
    endforeach()
    string(APPEND content "set(ZAN_LAYER_${layer}_RANK ${rank})\n")
    string(APPEND content "set(ZAN_LAYER_${layer}_DIRS \"${own}\")\n")
    string(APPEND content "set(ZAN_LAYER_${layer}_SOURCES \"${sources}\")\n")
  endwhile()
  string(APPEND content "set(ZAN_LAYERS \"${layers}\")\n")
  # Every folder of sources in these trees belongs to a layer (the viewer's model and charts are no layer).
  set(trees "${CMAKE_SOURCE_DIR}/protocol;${CMAKE_SOURCE_DIR}/platform;${CMAKE_SOURCE_DIR}/src")
  string(APPEND content "set(ZAN_LAYERED_TREES \"${trees}\")\n")
  file(WRITE "${manifest}" "${content}")

  add_test(NAME layer_includes
           COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest} -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake)
  # The check itself is held against a small tree (tests/layers) with an upward and a sideways include, an upward
  # declaration ahead, two folders of one layer that include each other and a folder of no layer, beside what it
  # must let pass.
  set(fixture "${CMAKE_SOURCE_DIR}/tests/layers")
  add_test(NAME layer_includes_finds_an_upward_include
           COMMAND ${CMAKE_COMMAND} -DMANIFEST=${fixture}/manifest.cmake -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake)
  set_tests_properties(layer_includes_finds_an_upward_include PROPERTIES
    PASS_REGULAR_EXPRESSION
      "stray/ holds sources of no layer[\r\n]+lower/Lower\\.cpp \\(fixture_lower\\) includes Upper\\.h \\(fixture_upper\\)[\r\n]+lower/Lower\\.h \\(fixture_lower\\) declares UpperRecord ahead \\(fixture_upper\\)[\r\n]+side/Side\\.cpp \\(fixture_side\\) includes Upper\\.h \\(fixture_upper\\)[\r\n]+upper/ and peer/ include each other \\(upper/Upper\\.cpp includes Peer\\.h. peer/Peer\\.cpp includes Upper\\.h\\)[\r\n]+.*2 include\\(s\\) reach a higher layer, 1 type\\(s\\) of a higher layer declared[ \r\n]+ahead, 1 pair\\(s\\) of folders include each other, 1 folder"
    FAIL_REGULAR_EXPRESSION "Upper\\.cpp \\(fixture_upper\\) includes|Side\\.cpp \\(fixture_side\\) includes Lower|declares (LowerRecord|Elsewhere)|lower/ and upper/")
endfunction()
