# The libraries the engine is built on. Included by the build and, installed beside the package
# configuration, by every program that finds the installed package, so both see the same targets.
# The prefixes keep the variables and targets apart from a program's own pkg-config modules.
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
pkg_check_modules(SEITENWERK_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(SEITENWERK_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(SEITENWERK_HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
pkg_check_modules(SEITENWERK_ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(SEITENWERK_CAIRO REQUIRED IMPORTED_TARGET cairo)
# Unions, differences and exclusive-ors of clip areas, which the page's clip operator cannot do.
pkg_check_modules(SEITENWERK_POLYCLIPPING REQUIRED IMPORTED_TARGET polyclipping)
# The same modules by their pkg-config names, for the Requires line of seitenwerk.pc.
set(SEITENWERK_PKG_CONFIG_REQUIRES "zlib libjpeg freetype2 fontconfig harfbuzz icu-uc icu-i18n cairo polyclipping")
