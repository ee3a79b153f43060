#!/usr/bin/env bash
# The engine as another program sees it. Installs this build into a temporary prefix and builds the
# programs of examples/library against it, once through the CMake package and once through
# pkg-config, each in a fresh folder; runs them and checks their PDFs with qpdf, pdftotext and
# mutool. Then configures the engine alone with Qt hidden from CMake, and inside another project
# through add_subdirectory and FetchContent.
#   package_test.sh SOURCE_DIR BINARY_DIR BUILD_TYPE CXX_COMPILER [CXX_FLAGS]
set -euo pipefail
source_dir=$1 binary_dir=$2 build_type=$3 compiler=$4 flags=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs a step quietly; its output is shown when it fails.
step() {
  if ! "$@" >"$work/step.log" 2>&1; then
    echo "FAILED: $*" >&2
    cat "$work/step.log" >&2
    exit 1
  fi
}
expect_in() {  # text, file
  grep -qF -- "$1" "$2" || { echo "FAILED: \"$1\" not in $2:" >&2; cat "$2" >&2; exit 1; }
}

prefix=$work/prefix
step cmake --install "$binary_dir" --prefix "$prefix"
[[ -f $prefix/include/seitenwerk/seitenwerk.h ]] || { echo "FAILED: no umbrella header" >&2; exit 1; }

# fontconfig keeps its configuration until the process ends, as the test binaries know.
echo "leak:libfontconfig.so" >"$work/lsan.supp"
export LSAN_OPTIONS=suppressions=$work/lsan.supp

check_examples() {  # folder with the two programs
  local bin=$1 out=$1/out
  mkdir -p "$out"
  step "$bin/two_pages" "$out/two_pages.pdf"
  step qpdf --check "$out/two_pages.pdf"
  step pdfinfo "$out/two_pages.pdf"
  grep -qE "^Pages: +2$" "$work/step.log" || { echo "FAILED: two_pages.pdf has not 2 pages" >&2; exit 1; }
  step qpdf --json --json-key=outlines "$out/two_pages.pdf"
  for title in Shapes Picture "Its frame"; do expect_in "\"title\": \"$title\"" "$work/step.log"; done
  step pdftotext "$out/two_pages.pdf" "$out/two_pages.txt"
  step mutool draw -q -r 96 -F pnm -o "$out/page2.ppm" "$out/two_pages.pdf" 2

  step "$bin/encrypted" "$out/encrypted.pdf"
  for password in grün Schlüssel; do step qpdf --check --password="$password" "$out/encrypted.pdf"; done
  # poppler's tools take the password's bytes as given, here those of PDFDocEncoding.
  step pdftotext -upw $'gr\xfcn' "$out/encrypted.pdf" "$out/encrypted.txt"
  step pdftotext -opw $'Schl\xfcssel' "$out/encrypted.pdf" "$out/encrypted.txt"
  step mutool draw -q -p grün -o "$out/encrypted.ppm" "$out/encrypted.pdf" 1
  # Its UTF-8 bytes are not the password.
  if pdftotext -upw grün "$out/encrypted.pdf" "$out/encrypted.txt" 2>/dev/null; then
    echo "FAILED: the UTF-8 bytes of the password opened the encrypted example" >&2
    exit 1
  fi
  step qpdf --show-encryption --password=Schlüssel "$out/encrypted.pdf"
  expect_in "extract for any purpose: not allowed" "$work/step.log"
  expect_in "print high resolution: allowed" "$work/step.log"
}

# Through the CMake package.
step cmake -S "$source_dir/examples/library" -B "$work/find" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_BUILD_TYPE="$build_type" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_FLAGS="$flags"
step cmake --build "$work/find"
check_examples "$work/find"

# Through pkg-config, compiled by hand.
pc=$(find "$prefix" -name seitenwerk.pc)
export PKG_CONFIG_PATH=$(dirname "$pc")
mkdir -p "$work/pkg"
for source in "$source_dir"/examples/library/*.cpp; do
  name=$(basename "$source" .cpp)
  # shellcheck disable=SC2046,SC2086
  step "$compiler" -std=c++20 $flags "$source" -o "$work/pkg/$name" $(pkg-config --cflags --libs seitenwerk)
done
check_examples "$work/pkg"

# The engine alone needs no Qt, and neither does a project that includes it.
step cmake -S "$source_dir" -B "$work/engine" -G Ninja -DSEITENWERK_WINDOW=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON
mkdir -p "$work/subdirectory" "$work/fetched"
cat >"$work/subdirectory/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(UsesSeitenwerk LANGUAGES C CXX)
add_subdirectory("$source_dir" seitenwerk)
add_executable(two_pages "$source_dir/examples/library/two_pages.cpp")
target_link_libraries(two_pages PRIVATE Seitenwerk::Seitenwerk)
CMAKE
cat >"$work/fetched/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(FetchesSeitenwerk LANGUAGES C CXX)
include(FetchContent)
FetchContent_Declare(seitenwerk SOURCE_DIR "$source_dir")
FetchContent_MakeAvailable(seitenwerk)
add_executable(two_pages "$source_dir/examples/library/two_pages.cpp")
target_link_libraries(two_pages PRIVATE Seitenwerk::Seitenwerk)
CMAKE
for consumer in subdirectory fetched; do
  step cmake -S "$work/$consumer" -B "$work/$consumer/build" -G Ninja -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON
  # Neither the window, nor the tests, nor an installation come with the engine.
  step cmake --build "$work/$consumer/build" --target help
  expect_in "sw_pdf" "$work/step.log"
  for target in sw_app test_platform install; do
    if grep -qE "^$target[: ]" "$work/step.log"; then
      echo "FAILED: $consumer consumer builds $target" >&2
      exit 1
    fi
  done
done
echo "package, pkg-config file, engine-only and embedded builds work"
