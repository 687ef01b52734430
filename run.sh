#!/usr/bin/env bash
# Installs what is missing, builds a Release build and starts the application.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

build=build/release
scripts/install-dwg-converter.sh "$build/dwg-converter"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_TESTS=OFF \
  -DKV_BUILD_BENCH=OFF -DKV_BUILD_FUZZ=OFF >/dev/null
cmake --build "$build"

app="$build/shell/kvsymlib"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "Built $app, but there is no display to show it on (DISPLAY, WAYLAND_DISPLAY and"
  echo "QT_QPA_PLATFORM are all unset)."
  exit 0
fi
exec "$app" "$@"
