# One static library per source folder: "engine" builds sw_engine, "platform/base" builds
# sw_platform_base, "app/window" builds sw_app_window. Sources are collected from the folder
# itself, not from its subfolders (libraries or programs of their own), so that adding a file
# needs no edit here. The remaining arguments are the libraries it uses: our own by folder name,
# others by their target names.
function(seitenwerk_library folder)
  string(REPLACE "/" "_" name "${folder}")
  set(dir ${Seitenwerk_SOURCE_DIR}/${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  add_library(sw_${name} STATIC ${sources})
  target_include_directories(sw_${name} PUBLIC ${Seitenwerk_SOURCE_DIR})
  target_compile_options(sw_${name} PRIVATE -Wall -Wextra)
  if(name STREQUAL "app_window")
    set_target_properties(sw_${name} PROPERTIES AUTOMOC ON)
  endif()
  foreach(dep IN LISTS ARGN)
    string(REPLACE "/" "_" dep_name "${dep}")
    if(TARGET sw_${dep_name})
      target_link_libraries(sw_${name} PUBLIC sw_${dep_name})
    else()
      target_link_libraries(sw_${name} PUBLIC ${dep})
    endif()
  endforeach()
endfunction()
