#!/usr/bin/env bash
# Configures (once) and builds into build/ with Ninja; HALDEN_JOBS caps the parallel compilers.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALDEN_BUILD_DIR:-$here/build}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "${HALDEN_JOBS:-$(nproc)}" "$@"
