#!/bin/sh
# Runs a test on a D-Bus of its own that also stands for the system bus. A
# test that owns the login manager's or the screen saver's name would
# otherwise answer, and signal to, the programs of tests running beside it.
exec dbus-run-session -- sh -c 'DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS exec "$@"' privatebus "$@"
