#!/usr/bin/env bash
# Installs what is needed and builds Orvane into <repo>/build, or with
# ORVANE_SANITIZE=1 into <repo>/build-sanitize with AddressSanitizer and
# UndefinedBehaviorSanitizer.
# Arguments name the targets to build; none builds everything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
build="$root/build"
options=()
if [ "${ORVANE_SANITIZE:-0}" = 1 ]; then
  build="$root/build-sanitize"
  options=(-DORVANE_SANITIZE=ON)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "${options[@]}"
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
