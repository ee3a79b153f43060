# One library per source folder: "engine" builds sw_engine, "platform/base" builds
# sw_platform_base (installed as libseitenwerk_platform_base, exported as
# Seitenwerk::platform_base), "app/window" builds sw_app_window. Sources are collected from the
# folder itself, not from its subfolders (libraries or programs of their own), so that adding a
# file needs no edit here. The remaining arguments are the libraries it uses: our own by folder
# name, others by their target names. Static unless BUILD_SHARED_LIBS is set.
function(seitenwerk_library folder)
  string(REPLACE "/" "_" name "${folder}")
  set(dir ${Seitenwerk_SOURCE_DIR}/${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  add_library(sw_${name} ${sources})
  # Shared, the installed libraries find each other beside themselves wherever they are installed.
  set_target_properties(sw_${name} PROPERTIES OUTPUT_NAME seitenwerk_${name} EXPORT_NAME ${name}
    INSTALL_RPATH "\$ORIGIN")
  # In the build the headers are included by their folders from the source tree; installed, they
  # keep those folders under include/seitenwerk/.
  target_include_directories(sw_${name} PUBLIC
    $<BUILD_INTERFACE:${Seitenwerk_SOURCE_DIR}>
    $<BUILD_INTERFACE:${Seitenwerk_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/seitenwerk>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(sw_${name} PUBLIC cxx_std_20)
  target_compile_options(sw_${name} PRIVATE -Wall -Wextra)
  if(name STREQUAL "app_window")
    set_target_properties(sw_${name} PROPERTIES AUTOMOC ON)
  elseif(NOT name STREQUAL "app")
    # The engine's libraries, dependencies first; the package installs and exports them.
    set_property(GLOBAL APPEND PROPERTY SEITENWERK_ENGINE_FOLDERS ${folder})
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
