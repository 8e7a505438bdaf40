#!/usr/bin/env bash
# Installs what is needed, builds Orvane and runs every test headless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
bash "$root/scripts/headless-env.sh" \
  ctest --test-dir "$root/build" --output-on-failure --parallel "$(nproc)"
