#!/usr/bin/env bash
# Fails, naming them, when C++ files differ from what the root .clang-format makes of them.
set -euo pipefail
cd "$(dirname "$0")/.."
list() {
  git ls-files '*.cpp' '*.h' 2>/dev/null ||
    find platform support store import shell resources tests bench fuzz -name '*.cpp' -o -name '*.h'
}
unformatted=$(list | xargs -P "$(nproc)" -n 16 clang-format --dry-run --Werror 2>&1 >/dev/null |
  grep -oE '^[^ :]+\.(cpp|h):' | tr -d ':' | sort -u || true)
if [[ -n "$unformatted" ]]; then
  echo "Not formatted (run clang-format -i on them):" >&2
  echo "$unformatted" | sed 's/^/  /' >&2
  exit 1
fi
