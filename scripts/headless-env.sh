#!/usr/bin/env bash
# Runs a command in the headless environment the tests need: offscreen Qt,
# a private runtime and data folder, a PulseAudio null sink, and a D-Bus
# session with an unlocked gnome-keyring. Everything started here is
# stopped again when the command ends.
set -euo pipefail

export QT_QPA_PLATFORM=offscreen
# No outside display: the web engine would open it while a test's
# application object is built, and hang there when it does not answer.
unset DISPLAY WAYLAND_DISPLAY
export QTWEBENGINE_DISABLE_SANDBOX=1
XDG_RUNTIME_DIR=$(mktemp -d); export XDG_RUNTIME_DIR
chmod 700 "$XDG_RUNTIME_DIR"
XDG_DATA_HOME=$(mktemp -d); export XDG_DATA_HOME
XDG_CONFIG_HOME=$(mktemp -d); export XDG_CONFIG_HOME

cleanup() {
  pulseaudio --kill >/dev/null 2>&1 || true
  rm -rf "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
}
trap cleanup EXIT

if command -v pulseaudio >/dev/null 2>&1; then
  pulseaudio --daemonize=yes --exit-idle-time=-1 -n \
    --load="module-null-sink sink_name=ci_null" --load=module-native-protocol-unix \
    >/dev/null 2>&1 || echo "headless-env: PulseAudio did not start; sound tests will see no output device"
fi

# The keyring prints the variables that point clients at it; evaluate them
# inside the session, then run the command there.
dbus-run-session -- bash -c '
  eval "$(printf ci | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
  export DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS"
  "$@"' orvane-headless "$@"
