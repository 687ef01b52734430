#!/usr/bin/env bash
# Builds the fuzz targets with every library instrumented and runs one of them.
#   scripts/fuzz.sh TARGET [SECONDS]   e.g. scripts/fuzz.sh store_library_fuzz 600
# New inputs go to build/fuzz/corpus-TARGET; a crash is written to the current folder and
# becomes a fixture in the target's kept corpus (fuzz/corpus/...).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
target=${1:?usage: scripts/fuzz.sh TARGET [SECONDS]}
seconds=${2:-600}
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKV_SANITIZE=ON -DKV_FUZZ_INSTRUMENT=ON -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target "$target"
mkdir -p "$build/corpus-$target"
seeds=()
for dir in fuzz/corpus/*; do
  [[ -d "$dir" && "$target" == "$(basename "$dir")"* ]] && seeds+=("$dir")
done
exec "$build/fuzz/$target" -max_total_time="$seconds" "$build/corpus-$target" "${seeds[@]}"
