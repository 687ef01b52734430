#!/usr/bin/env bash
# Installs the DWG converter into FOLDER (a folder of a build tree): nodejs and npm from apt when
# node is missing, then the pinned LibreDWG WebAssembly package through npm ci from the committed
# package-lock.json. Quiet once installed. Never fails its caller: without the converter DWG
# drawings don't open, DXF ones still do.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir="$here/../platform/drawing/dwg"
folder=${1:?usage: install-dwg-converter.sh FOLDER}

give_up() {
  echo "The DWG converter is not installed: $*" >&2
  exit 0
}

# The build's own call (KV_DWG_NO_APT=1, from CMake) leaves system packages to run.sh and test.sh.
if [[ -z "${KV_DWG_NO_APT:-}" ]] && { ! command -v node >/dev/null || ! command -v npm >/dev/null; }; then
  packages=()
  command -v node >/dev/null || packages+=(nodejs)
  command -v npm >/dev/null || packages+=(npm)
  echo "Installing: ${packages[*]}"
  sudo=()
  [[ $(id -u) -ne 0 ]] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq && "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${packages[@]}" >/dev/null || give_up "apt-get could not install ${packages[*]}"
fi

command -v node >/dev/null || give_up "node is missing"
mkdir -p "$folder" || give_up "can't make $folder"
# The node this build uses, whatever PATH the program is later started with.
ln -sfn "$(command -v node)" "$folder/node" || give_up "can't link node into $folder"
stamp="$folder/node_modules/.kv-installed-lock"
cmp -s "$source_dir/package-lock.json" "$stamp" && exit 0

command -v npm >/dev/null || give_up "npm is missing"
echo "Installing the DWG converter into $folder"
cp "$source_dir/package.json" "$source_dir/package-lock.json" "$folder/" || give_up "can't copy"
(cd "$folder" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error) ||
  give_up "npm ci failed"
cp "$source_dir/package-lock.json" "$stamp" || give_up "can't mark $folder installed"
