#!/usr/bin/env bash
# Installs what is missing, builds an optimised seitenwerk and converts the example pictures
# into one PDF, build/examples.pdf.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSEITENWERK_TESTS=OFF >/dev/null
cmake --build "$build" --target seitenwerk
# The pictures of examples/, not its folder of library examples.
pictures=()
for file in "$root"/examples/*; do
  if [[ -f "$file" ]]; then pictures+=("$file"); fi
done
"$build/seitenwerk" "${pictures[@]}" -o "$root/build/examples.pdf"
echo "wrote build/examples.pdf"
