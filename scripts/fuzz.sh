#!/usr/bin/env bash
# Builds the fuzz targets with every library instrumented and runs one of them.
#   scripts/fuzz.sh TARGET [SECONDS] [SEED_DIR...]   e.g. scripts/fuzz.sh store_library_fuzz 600
# The target's kept corpus seeds it, with any further folders given (real drawings, say). New
# inputs go to build/fuzz/corpus-TARGET; a crash is written to the current folder and becomes a
# fixture in the target's kept corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
target=${1:?usage: scripts/fuzz.sh TARGET [SECONDS] [SEED_DIR...]}
seconds=${2:-600}
shift $(($# < 2 ? $# : 2))
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKV_SANITIZE=ON -DKV_FUZZ_INSTRUMENT=ON -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target "$target"

# The kept corpus and the largest input worth trying. Without a limit libFuzzer takes the
# largest seed's size, and megabyte drawings make every run slow for no more coverage.
case "$target" in
  drawing_fuzz) corpus=tests/fixtures/drawing/fuzz max_len=65536 ;;
  emf_play_fuzz) corpus=fuzz/corpus/emf_play max_len=65536 ;;
  storage_fuzz) corpus=tests/fixtures/storage max_len=131072 ;;
  store_library_fuzz) corpus=fuzz/corpus/store_library max_len=131072 ;;
  thumbnail_fuzz) corpus=fuzz/corpus/thumbnail max_len=16384 ;;
  codepage_fuzz) corpus=fuzz/corpus/codepage max_len=4096 ;;
  *) corpus=fuzz/corpus/${target%_fuzz} max_len=65536 ;;
esac
mkdir -p "$build/corpus-$target"
exec "$build/fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" \
  "$build/corpus-$target" "$corpus" "$@"
