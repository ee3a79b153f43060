#!/usr/bin/env bash
# Takes a screenshot of the converter window on a virtual X display (Xvfb) and writes it as PNG,
# by default to docs/window.png. Pass another seitenwerk binary as $SEITENWERK to skip the build.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$root/docs/window.png}
"$root/scripts/setup.sh"
if [[ -z "${SEITENWERK:-}" ]]; then
  build="$root/build/release"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSEITENWERK_TESTS=OFF >/dev/null
  cmake --build "$build" --target seitenwerk seitenwerk-window >/dev/null
  SEITENWERK="$build/seitenwerk"
fi
mkdir -p "$(dirname "$out")"
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export SEITENWERK OUT="$out" XDG_RUNTIME_DIR="$runtime"
xvfb-run -a -s "-screen 0 800x600x24" bash -c '
  set -euo pipefail
  QT_QPA_PLATFORM=xcb "$SEITENWERK" &
  app=$!
  trap "kill $app 2>/dev/null || true" EXIT
  # Wait until the window is mapped, then give it a moment to paint.
  for _ in $(seq 100); do
    xwd -silent -name Seitenwerk >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 1
  xwd -silent -name Seitenwerk | xwdtopnm 2>/dev/null | pnmtopng >"$OUT"
'
echo "wrote $out"
