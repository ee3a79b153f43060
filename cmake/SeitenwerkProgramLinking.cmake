# How the programs users start are linked, so that a one-picture run spends little on loading
# libraries. Most of such a run used to go to the dynamic loader: mapping 32 libraries and binding
# their symbols, each lookup searching the libraries in their load order.
#
# - sw_cairo and sw_jpeg stand for cairo and libjpeg in the build. A program whose
#   SEITENWERK_BUILT_IN property lists "cairo" carries cairo and pixman in itself (Debian's
#   archives; the image surfaces, FreeType fonts and PNG reader we use need no X11 symbol), so it
#   loads none of the twelve libraries of a shared cairo (cairo, pixman, the X11 and xcb chain and
#   what that needs); "jpeg" does the same for libjpeg. The libraries, the tests and the
#   installed package keep the shared ones.
# - seitenwerk_program(target ...) sets that property and, outside sanitizer builds, makes
#   libstdc++ and libc the first libraries the loader searches: most symbol lookups at start end
#   in one of them.
option(SEITENWERK_BUILT_IN_LIBRARIES "Link cairo, pixman and libjpeg into the programs" ON)

find_library(SEITENWERK_CAIRO_ARCHIVE NAMES libcairo.a)
find_library(SEITENWERK_PIXMAN_ARCHIVE NAMES libpixman-1.a)
find_library(SEITENWERK_JPEG_ARCHIVE NAMES libjpeg.a)

add_library(sw_cairo INTERFACE)
add_library(sw_jpeg INTERFACE)
set(SEITENWERK_PROGRAMS_CARRY_LIBRARIES OFF)
if(SEITENWERK_BUILT_IN_LIBRARIES AND SEITENWERK_CAIRO_ARCHIVE AND SEITENWERK_PIXMAN_ARCHIVE
   AND SEITENWERK_JPEG_ARCHIVE AND NOT BUILD_SHARED_LIBS)
  set(SEITENWERK_PROGRAMS_CARRY_LIBRARIES ON)
  find_package(PNG REQUIRED)
  set(cairo_in "$<IN_LIST:cairo,$<TARGET_PROPERTY:SEITENWERK_BUILT_IN>>")
  set(jpeg_in "$<IN_LIST:jpeg,$<TARGET_PROPERTY:SEITENWERK_BUILT_IN>>")
  target_include_directories(sw_cairo INTERFACE ${SEITENWERK_CAIRO_INCLUDE_DIRS})
  # After the archives, what they use from elsewhere: the PNG reader, cairo's FreeType font
  # backend, zlib.
  target_link_libraries(sw_cairo INTERFACE
    "$<IF:${cairo_in},${SEITENWERK_CAIRO_ARCHIVE},PkgConfig::SEITENWERK_CAIRO>"
    "$<${cairo_in}:${SEITENWERK_PIXMAN_ARCHIVE}>" "$<${cairo_in}:PNG::PNG>"
    "$<${cairo_in}:PkgConfig::SEITENWERK_FONTCONFIG>" "$<${cairo_in}:PkgConfig::SEITENWERK_FREETYPE>"
    "$<${cairo_in}:ZLIB::ZLIB>" "$<${cairo_in}:m>")
  target_include_directories(sw_jpeg INTERFACE ${JPEG_INCLUDE_DIRS})
  target_link_libraries(sw_jpeg INTERFACE "$<IF:${jpeg_in},${SEITENWERK_JPEG_ARCHIVE},JPEG::JPEG>")
  message(STATUS "The programs carry ${SEITENWERK_CAIRO_ARCHIVE} ${SEITENWERK_PIXMAN_ARCHIVE} ${SEITENWERK_JPEG_ARCHIVE}")
else()
  target_link_libraries(sw_cairo INTERFACE PkgConfig::SEITENWERK_CAIRO)
  target_link_libraries(sw_jpeg INTERFACE JPEG::JPEG)
endif()

# target: a program; the rest: the libraries it carries in itself (cairo, jpeg).
function(seitenwerk_program target)
  set_target_properties(${target} PROPERTIES SEITENWERK_BUILT_IN "${ARGN}")
  if(NOT SEITENWERK_SANITIZE)
    # The sanitizer runtimes must come first themselves.
    target_link_options(${target} PRIVATE "LINKER:--push-state,--no-as-needed" -lstdc++ -l:libc.so.6
      "LINKER:--pop-state")
  endif()
endfunction()
