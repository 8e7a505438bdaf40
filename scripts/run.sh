#!/usr/bin/env bash
# Installs what is needed, builds Orvane and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" Orvane
exec "$root/build/bin/Orvane" "$@"
