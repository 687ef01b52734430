#!/usr/bin/env bash
# Runs the screenshot program on its own X display (Xvfb) with a window manager (openbox):
#   scripts/screenshots.sh <screenshot program> <folder for the PNG files>
set -euo pipefail
program=$1
out=$2
mkdir -p "$out"
display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp &
xvfb=$!
trap 'kill $wm $xvfb 2>/dev/null || true' EXIT
wm=
for _ in $(seq 50); do
  DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
  [[ -e /tmp/.X11-unix/X${display#:} ]] && break
  sleep 0.1
done
DISPLAY=$display openbox --sm-disable &
wm=$!
sleep 1
DISPLAY=$display QT_QPA_PLATFORM=xcb KV_SCREENSHOT_DIR=$out "$program"
