#!/usr/bin/env bash
# Usage: run-with-display.sh COMMAND [ARGS...]
# Runs COMMAND with an X display. If DISPLAY is already set and answers (and FORCE_XVFB is not set),
# runs it as is. Otherwise starts a private Xvfb on a free display number (chosen by Xvfb itself via
# -displayfd, so parallel runs cannot collide), runs COMMAND, stops Xvfb and returns COMMAND's status.
set -u
if [[ -n "${DISPLAY:-}" && -z "${FORCE_XVFB:-}" ]]; then
  if ! command -v xdpyinfo >/dev/null 2>&1 || xdpyinfo >/dev/null 2>&1; then exec "$@"; fi
  echo "run-with-display: DISPLAY=$DISPLAY does not answer, starting Xvfb" >&2
fi
command -v Xvfb >/dev/null 2>&1 || { echo "run-with-display: Xvfb not installed (apt-get install xvfb)" >&2; exit 127; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/xvfb.XXXXXX")
xpid=
cleanup() {
  if [[ -n "$xpid" ]] && kill -0 "$xpid" 2>/dev/null; then kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xpid=$!
for _ in $(seq 1 100); do # wait up to 10 s for Xvfb to report its display number
  [[ $(wc -l <"$tmp/display") -ge 1 ]] && break
  kill -0 "$xpid" 2>/dev/null || { echo "run-with-display: Xvfb exited:" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
num=$(tr -dc '0-9' <"$tmp/display")
[[ -n "$num" ]] || { echo "run-with-display: Xvfb did not start" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }
export DISPLAY=":$num"
"$@"
rc=$?
exit $rc
