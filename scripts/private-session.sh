#!/usr/bin/env bash
# Runs a command on a private X server and a private session bus started here, whatever the
# caller's DISPLAY, WAYLAND_DISPLAY or session bus: scripts/private-session.sh COMMAND...
# The tests and benchmarks open windows, move the pointer and ask the desktop to open links and
# folders, none of which may reach the user's own session.
set -euo pipefail

private=$(mktemp -d)
xvfb=""
cleanup() {
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$private"
}
trap cleanup EXIT

# The server only lets in clients that hold this cookie. It accepts every cookie in its file,
# whatever display the entry names; the client looks one up by display number, which is only
# known once the server runs.
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
export XAUTHORITY="$private/Xauthority"
: >"$XAUTHORITY"
xauth -q -f "$XAUTHORITY" add :0 . "$cookie"
# The server writes its display number to descriptor 3 once it accepts connections.
mkfifo "$private/ready"
Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp -screen 0 1280x1024x24 \
  3>"$private/ready" >"$private/xvfb.log" 2>&1 &
xvfb=$!
if ! read -r -t 30 number <"$private/ready" || [[ -z "${number:-}" ]]; then
  echo "the private X server did not start:" >&2
  cat "$private/xvfb.log" >&2
  exit 1
fi
xauth -q -f "$XAUTHORITY" add ":$number" . "$cookie"
export DISPLAY=":$number" GDK_BACKEND=x11 NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY

# The private bus starts no services: the toolkit and the engine would otherwise start an
# accessibility bus on it that outlives the run. With no file manager on it, folders are
# revealed through the default handler, as on a machine without a desktop.
cat >"$private/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$private</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-run-session --config-file="$private/bus.conf" -- "$@"
