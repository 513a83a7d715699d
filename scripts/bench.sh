#!/usr/bin/env bash
# Runs the benchmarks and prints their table of ratios.
#   scripts/bench.sh [--no-wine] [--runs N] [Google Benchmark options...]
# 1. Builds the native target and runs build/native/pofimport_bench with
#    repeated measurements (medians of 5 repetitions unless options given
#    here say otherwise); its last lines are the table of ratios.
# 2. Unless --no-wine: builds the win32 target and times whole imports,
#    process start included, by build/win32/pofhost.exe under wine and by
#    the native pofhost on the same model folders (median of N runs each,
#    default 5, after one run that is not counted), and prints their ratio,
#    also with the time of importing the small sample cube taken off both
#    (what starting the process costs under each).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
wine=true
native=true
runs=5
options=()
while [ $# -gt 0 ]; do
  case "$1" in
    --no-wine) wine=false ;;
    --wine-only) native=false ;;  # the second half, run again on a virtual display
    --runs)
      [ $# -ge 2 ] || { echo "bench.sh: --runs needs a value" >&2; exit 2; }
      runs="$2"
      shift
      ;;
    *) options+=("$1") ;;
  esac
  shift
done
if [ ${#options[@]} -eq 0 ]; then
  options=(--benchmark_repetitions=5 --benchmark_display_aggregates_only=true --benchmark_min_time=0.5)
fi

# shellcheck source=scripts/quietly.sh
. "$root/scripts/quietly.sh"

cd "$root"
if $native; then
  "$root/scripts/setup.sh" >/dev/null
  # The machine, as the table's reading needs it.
  echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), load average $(cut -d' ' -f1-3 /proc/loadavg)"
  quietly cmake --preset native
  quietly cmake --build --preset native -j 4 --target pofimport_bench pofhost pofimport
  build/native/pofimport_bench "${options[@]}"
fi

$wine || exit 0
# One display for all the runs under wine: without one, every run would
# start a virtual display of its own and wait for its wineserver to end.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a "${BASH_SOURCE[0]}" --wine-only --runs "$runs"
fi

quietly cmake --preset win32
quietly cmake --build --preset win32 -j 4 --target pofhost pofimport
folders="$(mktemp -d)"
trap 'rm -rf "$folders"; "$root/build/win32/wine-run" --stop' EXIT
build/native/pofimport_bench --write-inputs "$folders/models" >"$folders/list"

# Median wall-clock seconds of `runs` runs of a command in folder $1.
median_time() {
  local folder="$1" times=() start end i
  shift
  (cd "$folder" && "$@" >/dev/null 2>&1) || true  # the run that is not counted
  for ((i = 0; i < runs; ++i)); do
    start="$(date +%s%N)"
    (cd "$folder" && "$@" >/dev/null 2>&1) || { echo "bench.sh: failed in $folder: $*" >&2; exit 1; }
    end="$(date +%s%N)"
    times+=("$((end - start))")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.4f\n", (NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2) / 1e9 }'
}

echo
echo "Whole imports, process start included: pofhost.exe under wine against the native pofhost (median of $runs runs)"
echo
echo "| Model | native s | wine s | wine / native | less the cube's time |"
echo "|---|---:|---:|---:|---:|"
native_cube="" wine_cube=""
while read -r name folder model; do
  native="$(median_time "$folder" "$root/build/native/pofhost" "$model")"
  windows="$(median_time "$folder" "$root/build/win32/wine-run" "$root/build/win32/pofhost.exe" "$model")"
  if [ "$name" = cube ]; then
    native_cube="$native"
    wine_cube="$windows"
    net="-"
  else
    net="$(awk -v n="$native" -v w="$windows" -v nc="$native_cube" -v wc="$wine_cube" \
      'BEGIN { if (n - nc > 0) printf "%.3f", (w - wc) / (n - nc); else print "-" }')"
  fi
  ratio="$(awk -v n="$native" -v w="$windows" 'BEGIN { printf "%.3f", w / n }')"
  echo "| $name | $native | $windows | $ratio | $net |"
done <"$folders/list"
