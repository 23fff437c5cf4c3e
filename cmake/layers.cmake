# Layers the build enforces (CONTRIBUTING.md, "Layers: what may include what").
#
# Every file includes from the tree's root ("engine/script/lexer.h"), but no target sees the root.
# A source folder is shown to the compiler through a view: a directory of the build tree,
# layers/NAME/, that holds the folder under its own path and nothing else
# (build/layers/engine_script/engine/script is a link to the source folder). A target sees the
# view of its own folder and the views its linked targets pass on, so an include from a layer it
# does not link stops the build: "platform/pc/screen.h: No such file or directory".
#
# Taken by the main build and by the playground's (playground/CMakeLists.txt); VANDREL_ROOT is the
# source tree.

# The engine's state headers: seen by the engine's own layers, the tests, the fuzz targets and the
# benchmarks (they link vandrel_engine_state), not by the hosts, which reach the engine through
# host/ and the entry points of engine/startup/. Paths from the tree's root.
set(VANDREL_ENGINE_STATE_HEADERS engine/script/engine.h)

# vandrel_view(OUT FOLDER [HIDE header...]): OUT is the include directory that shows FOLDER (a path
# from the tree's root) and nothing else, made at configure time. Without HIDE the view links the
# whole folder, so a new header is seen at once; with HIDE it links each header of the folder but
# the hidden ones (a new header needs a configure, which adding a source file asks for anyway).
function(vandrel_view out folder)
  cmake_parse_arguments(V "" "" "HIDE" ${ARGN})
  string(REPLACE "/" "_" name ${folder})
  if(V_HIDE)
    string(APPEND name "_outer")
  endif()
  set(view ${CMAKE_BINARY_DIR}/layers/${name})
  set(link ${view}/${folder})
  if(V_HIDE)
    if(IS_SYMLINK ${link})
      file(REMOVE ${link})  # the link, not the folder it points at
    endif()
    file(MAKE_DIRECTORY ${link})
    file(GLOB headers RELATIVE ${VANDREL_ROOT}/${folder} CONFIGURE_DEPENDS
         ${VANDREL_ROOT}/${folder}/*.h)
    file(GLOB present RELATIVE ${link} ${link}/*)
    foreach(header ${present})
      if(NOT header IN_LIST headers OR "${folder}/${header}" IN_LIST V_HIDE)
        file(REMOVE ${link}/${header})
      endif()
    endforeach()
    foreach(header ${headers})
      if(NOT "${folder}/${header}" IN_LIST V_HIDE)
        file(CREATE_LINK ${VANDREL_ROOT}/${folder}/${header} ${link}/${header} SYMBOLIC)
      endif()
    endforeach()
  else()
    if(IS_DIRECTORY ${link} AND NOT IS_SYMLINK ${link})
      file(REMOVE_RECURSE ${link})  # a view of single links left by a former HIDE
    endif()
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${VANDREL_ROOT}/${folder} ${link} SYMBOLIC)
  endif()
  set(${out} ${view} PARENT_SCOPE)
endfunction()

# vandrel_layer(TARGET FOLDER): TARGET is built from FOLDER and shows it to what links TARGET (an
# executable or a module only to itself). The engine's state headers in FOLDER are left out of the
# view; vandrel_engine_state shows them.
function(vandrel_layer target folder)
  set(hidden)
  foreach(header ${VANDREL_ENGINE_STATE_HEADERS})
    get_filename_component(dir ${header} DIRECTORY)
    if(dir STREQUAL folder)
      list(APPEND hidden ${header})
    endif()
  endforeach()
  if(hidden)
    vandrel_view(view ${folder} HIDE ${hidden})
  else()
    vandrel_view(view ${folder})
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${view})
  elseif(type MATCHES "EXECUTABLE|MODULE_LIBRARY")
    target_include_directories(${target} PRIVATE ${view})
  else()
    target_include_directories(${target} PUBLIC ${view})
  endif()
endfunction()
