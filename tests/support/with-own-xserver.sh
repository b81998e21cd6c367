#!/bin/sh
# Runs a command under a virtual X server of its own and exits with the command's status.
# The server picks a free display number itself (-displayfd) and says it once it accepts
# connections, so tests started side by side never race for one number, as `xvfb-run -a` does.
# Stopped by a signal (a test time-out), it stops the command and the server with it.
# -noreset: by default the server resets whenever its last client leaves, and a reset closes
# every connection still in its handshake. A test that probes the screen with short-lived
# clients (xdotool) while the program it started is still connecting would then see the
# program fail with "could not connect to display".
set -eu
dir="$(mktemp -d)"
child=""
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/log" &
server=$!
cleanup() {
    if [ -n "$child" ]; then kill "$child" 2>/dev/null || true; fi
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# Up to 60 s for the server to come up, times the build's time scale that CTest sets: a loaded
# machine is slow, never silent.
scale="${TARVIK_TEST_TIME_SCALE:-1}"
case "$scale" in
    [1-9] | [1-9][0-9]) ;;
    *) scale=1 ;;
esac
tries=0
while ! grep -q '^[0-9][0-9]*$' "$dir/display" 2>/dev/null; do
    if ! kill -0 "$server" 2>/dev/null; then
        echo "with-own-xserver: Xvfb ended before it took a display:" >&2
        cat "$dir/log" >&2
        exit 1
    fi
    tries=$((tries + 1))
    if [ "$tries" -gt $((600 * scale)) ]; then
        echo "with-own-xserver: Xvfb took no display within $((60 * scale)) s" >&2
        exit 1
    fi
    sleep 0.1
done
DISPLAY=":$(cat "$dir/display")"
export DISPLAY
# In the background, so that a signal reaches the traps while the command runs.
"$@" &
child=$!
status=0
wait "$child" || status=$?
child=""
exit "$status"
