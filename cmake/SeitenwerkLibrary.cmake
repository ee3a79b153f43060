# One static library per source folder: "engine" builds sw_engine, "platform/base" builds
# sw_platform_base. Sources are collected from the folder (the program's entry point under
# app/main/ excepted) so that adding a file needs no edit here. The remaining arguments are the
# libraries it uses: our own by folder name, others by their target names.
function(seitenwerk_library folder)
  string(REPLACE "/" "_" name "${folder}")
  set(dir ${Seitenwerk_SOURCE_DIR}/${folder})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  list(FILTER sources EXCLUDE REGEX "^${dir}/main/")
  add_library(sw_${name} STATIC ${sources})
  target_include_directories(sw_${name} PUBLIC ${Seitenwerk_SOURCE_DIR})
  target_compile_options(sw_${name} PRIVATE -Wall -Wextra)
  if(name STREQUAL "app")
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
