# scx_layer(NAME DIRS dir... DEPS target...)
#
# Makes the static library of one layer from every source under its folders
# (searched recursively). The layer's include root under the build tree holds
# links to its folders alone, so a source of the layer finds the headers of
# its own layer and of the layers it links, and no others.
#
# Unless sanitizers are on, each layer is also linked on its own into a
# shared object with no undefined symbols allowed: a layer that calls a
# function defined only higher up fails to link. And each of its headers is
# compiled on its own with the layer's include roots, so a header that
# includes a higher layer fails even when no source of its layer includes it.

set(SCX_LAYERS "" CACHE INTERNAL "")
set(SCX_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layers)
file(WRITE ${CMAKE_BINARY_DIR}/scx_layer_link_check.cpp "// Links one layer alone.\n")

function(scx_layer name)
  cmake_parse_arguments(L "" "" "DIRS;DEPS" ${ARGN})
  set(root ${SCX_LAYER_ROOTS}/${name})
  set(sources)
  set(headers)
  foreach(dir IN LISTS L_DIRS)
    file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND sources ${dir_sources})
    file(GLOB_RECURSE dir_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    list(APPEND headers ${dir_headers})
    get_filename_component(parent ${root}/${dir} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
  endforeach()

  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${L_DEPS})
  set(SCX_LAYERS ${SCX_LAYERS} ${name} CACHE INTERNAL "")

  if(NOT SCX_SANITIZE AND NOT SCX_FUZZ)
    add_library(${name}_links_alone SHARED ${CMAKE_BINARY_DIR}/scx_layer_link_check.cpp)
    target_link_libraries(${name}_links_alone PRIVATE -Wl,--whole-archive ${name} -Wl,--no-whole-archive)
    target_link_options(${name}_links_alone PRIVATE -Wl,--no-undefined)

    set(header_checks)
    foreach(header IN LISTS headers)
      file(RELATIVE_PATH header_path ${CMAKE_SOURCE_DIR} ${header})
      set(check ${CMAKE_BINARY_DIR}/layer_headers/${header_path}.cpp)
      file(CONFIGURE OUTPUT ${check} CONTENT "#include \"${header_path}\"\n")
      list(APPEND header_checks ${check})
    endforeach()
    if(header_checks)
      add_library(${name}_headers_alone OBJECT ${header_checks})
      target_link_libraries(${name}_headers_alone PRIVATE ${name})
    endif()
  endif()
endfunction()
