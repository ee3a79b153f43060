#!/bin/bash
# The performance targets in one run: every workload with our program and its peers, medians of
# five interleaved runs (each run measures every workload once, so that a busy machine slows all of
# them alike), printed as one table.
#
#   bench/targets.sh [BUILD]      BUILD: an optimised build with benchmarks (default build/rel):
#                                 cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DSEITENWERK_BENCH=ON
#
# Peers: img2pdf (Debian package img2pdf) for the pictures, zlib alone deflating the same RGB samples
# (bench/sample_pictures.cpp). SEITENWERK_BENCH_CPUS=0-3 runs everything under taskset on those CPUs;
# SEITENWERK_BENCH_RUNS changes the number of runs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/rel}" && pwd)
program=$build/seitenwerk
pictures=$build/bench/sample_pictures
corpus=$root/../shared/corpus/emf
runs=${SEITENWERK_BENCH_RUNS:-5}
for needed in "$program" "$pictures"; do
  [[ -x $needed ]] || { echo "targets.sh: $needed is missing; build with -DSEITENWERK_BENCH=ON" >&2; exit 2; }
done
command -v img2pdf >/dev/null || { echo "targets.sh: img2pdf is missing (apt-get install img2pdf)" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "targets.sh: GNU time is missing (apt-get install time)" >&2; exit 2; }
[[ -d $corpus ]] || { echo "targets.sh: the corpus $corpus is missing" >&2; exit 2; }

pin=()
[[ -n ${SEITENWERK_BENCH_CPUS:-} ]] && pin=(taskset -c "$SEITENWERK_BENCH_CPUS")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$pictures" write "$work/pictures"
"$pictures" large "$work/large.bmp"
bmps=("$work"/pictures/*.bmp)
emfs=("$corpus"/*.emf)
emf20=("${emfs[@]:0:20}")

# Microseconds of the wall clock, without starting a process.
now() { local t=${EPOCHREALTIME/[.,]/}; REPLY=$((10#$t)); }
# Runs the command once; its wall time in microseconds goes to REPLY. Output is discarded.
timed() {
  local start
  now; start=$REPLY
  "${pin[@]}" "$@" >/dev/null 2>&1 || { echo "targets.sh: failed: $*" >&2; exit 1; }
  now; REPLY=$((REPLY - start))
}
# Runs the command once; its wall time in microseconds goes to REPLY, its peak resident size in
# kilobytes to PEAK.
timed_peak() {
  local out
  out=$("${pin[@]}" /usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -1) || { echo "targets.sh: failed: $*" >&2; exit 1; }
  read -r seconds PEAK <<<"$out"
  REPLY=$(awk -v s="$seconds" 'BEGIN {printf "%d", s * 1e6}')
}
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

declare -A samples
add() { samples[$1]+="$2 "; }

for ((run = 1; run <= runs; ++run)); do
  echo "run $run of $runs" >&2
  timed "$program" --threads 4 "${bmps[@]}" -o "$work/album.pdf"; add bmp_ours $REPLY
  timed img2pdf "${bmps[@]}" -o "$work/album-img2pdf.pdf"; add bmp_img2pdf $REPLY
  read -r seconds _ < <("${pin[@]}" "$pictures" deflate 4); add bmp_zlib4 "$(awk -v s="$seconds" 'BEGIN {printf "%d", s * 1e6}')"
  read -r seconds _ < <("${pin[@]}" "$pictures" deflate 1); add bmp_zlib1 "$(awk -v s="$seconds" 'BEGIN {printf "%d", s * 1e6}')"
  read -r seconds _ < <("${pin[@]}" "$pictures" blocks 4); add bmp_blocks4 "$(awk -v s="$seconds" 'BEGIN {printf "%d", s * 1e6}')"
  timed_peak "$program" --threads 4 "$work/large.bmp" -o "$work/large.pdf"; add large_ours $REPLY; add large_peak "$PEAK"

  # One process per file: the median file of this run.
  each=()
  # Each file gets its own new PDF, as a user converting files one by one gets: replacing an
  # existing PDF by rename makes ext4 flush the new file first, which is safe but costs milliseconds.
  rm -rf "$work/single" && mkdir "$work/single"
  for f in "${emf20[@]}"; do timed "$program" "$f" -o "$work/single/$(basename "$f" .emf).pdf"; each+=("$REPLY"); done
  add emf_each "$(median "${each[@]}")"
  # The same without kept font answers: every process asks fontconfig, as the very first run does.
  each=()
  for f in "${emf20[@]}"; do
    SEITENWERK_FONT_CACHE=off timed "$program" "$f" -o "$work/single/$(basename "$f" .emf).cold.pdf"; each+=("$REPLY")
  done
  add emf_each_cold "$(median "${each[@]}")"

  # --version: the median of 20 starts.
  each=()
  for ((i = 0; i < 20; ++i)); do timed "$program" --version; each+=("$REPLY"); done
  add version "$(median "${each[@]}")"
  each=()
  for ((i = 0; i < 20; ++i)); do timed /bin/true; each+=("$REPLY"); done
  add start_floor "$(median "${each[@]}")"

  rm -rf "$work/each" && mkdir "$work/each"
  timed "$program" --threads 4 --one-per-picture "${emfs[@]}" -o "$work/each/corpus"; add emf_all_each $REPLY
  timed "$program" --threads 4 "${emfs[@]}" -o "$work/corpus.pdf"; add emf_all_one $REPLY
done

# Median of a workload's runs, in milliseconds.
ms() { median ${samples[$1]} | awk '{printf "%.1f", $1 / 1000}'; }
ratio() { awk -v a="$(ms "$1")" -v b="$(ms "$2")" 'BEGIN {printf "%.1fx", b / a}'; }

row() { printf '| %-44s | %-22s | %10s | %-34s |\n' "$@"; }
echo
echo "Medians of $runs interleaved runs, milliseconds of wall time; $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo
row "workload" "target" "seitenwerk" "peers"
row "--------------------------------------------" "----------------------" "----------" "----------------------------------"
row "50 BMP 800x600 -> one PDF, 4 threads" "<= 600, >= 12x img2pdf" "$(ms bmp_ours)" \
    "img2pdf $(ms bmp_img2pdf) ($(ratio bmp_ours bmp_img2pdf))"
row "  zlib alone, the same RGB samples" "" "" "4 threads $(ms bmp_zlib4), 1 thread $(ms bmp_zlib1)"
row "  zlib alone, in the writer's blocks" "" "" "4 threads $(ms bmp_blocks4)"
row "1 BMP 6000x4000 -> PDF, 4 threads" "<= 700" "$(ms large_ours)" ""
row "  its peak resident size, MB" "<= 170" "$(ms large_peak)" ""
row "EMF, one process per file (20 files, median)" "<= 6" "$(ms emf_each)" ""
row "  the same without kept font answers" "" "$(ms emf_each_cold)" ""
row "seitenwerk --version" "<= 3" "$(ms version)" "/bin/true $(ms start_floor)"
row "122 corpus EMFs, one process, a PDF each" "<= 250" "$(ms emf_all_each)" ""
row "122 corpus EMFs, one process, one PDF" "" "$(ms emf_all_one)" ""
echo
echo "PDF sizes: seitenwerk $(stat -c %s "$work/album.pdf") bytes, img2pdf $(stat -c %s "$work/album-img2pdf.pdf") bytes"
