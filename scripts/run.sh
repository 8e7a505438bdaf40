#!/usr/bin/env bash
# Installs what is needed, builds Orvane and starts it. Without a keypad
# plugged in, a virtual one is started next to it and stopped with it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" Orvane VirtualKeypad

# This edition's keypad: USB 0100:1000.
keypad_attached() {
  local device
  for device in /sys/bus/usb/devices/*; do
    [[ -r "$device/idVendor" && -r "$device/idProduct" ]] || continue
    if [[ "$(cat "$device/idVendor")" == 0100 && "$(cat "$device/idProduct")" == 1000 ]]; then
      return 0
    fi
  done
  return 1
}

if keypad_attached; then
  exec "$root/build/bin/Orvane" "$@"
fi
"$root/build/bin/VirtualKeypad" &
keypad=$!
trap 'kill "$keypad" 2>/dev/null || true; wait "$keypad" 2>/dev/null || true' EXIT
"$root/build/bin/Orvane" "$@"
# A language change or data reset restarts the program as a new process:
# the keypad stays as long as any instance of it runs.
while pgrep -f "^$root/build/bin/Orvane( |\$)" >/dev/null; do
  sleep 1
done
