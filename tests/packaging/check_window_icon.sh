#!/usr/bin/env bash
# Starts the program on a virtual X display and checks that its window carries the application
# icon (_NET_WM_ICON, which taskbars and window switchers show) in the sizes the desktop uses.
#   check_window_icon.sh PROGRAM
set -euo pipefail

program=$(realpath "$1")
if [ -z "${VANTORO_ICON_CHECK_DISPLAY:-}" ]; then
  # A virtual display can refuse the program although xvfb-run saw its server start (a run on a
  # busy machine once met "could not connect to display :99"). Such a try is made again (exit 3
  # below), up to three times, each from a different, random display number, since xvfb-run -a
  # would otherwise take the same one again.
  for try in 1 2 3; do
    status=0
    env VANTORO_ICON_CHECK_DISPLAY=1 xvfb-run -a -n $((100 + RANDOM % 800)) "$0" "$@" || status=$?
    [ "$status" -eq 3 ] || exit "$status"
    echo "try $try: the program could not reach its virtual display; trying another"
  done
  exit 1
fi

log=$(mktemp)
QT_QPA_PLATFORM=xcb "$program" >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -f "$log"' EXIT

# The program's top-level window is the one whose WM_CLASS names it; wait until it is mapped.
window=
for _ in $(seq 1 100); do
  for id in $(xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
    if xprop -id "$id" WM_CLASS 2>/dev/null | grep -q '"vantoro"'; then
      window=$id
      break 2
    fi
  done
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$window" ]; then
  cat "$log"
  grep -q 'could not connect to display' "$log" && exit 3
  echo "FAIL: no vantoro window appeared"
  exit 1
fi

sizes=$(xprop -id "$window" _NET_WM_ICON | sed -n 's/.*Icon (\([0-9]*\) x \([0-9]*\)).*/\1x\2/p' | sort -un)
echo "window $window icon sizes: $(echo $sizes)"
missing=0
for size in 16x16 32x32 48x48 64x64; do
  grep -qx "$size" <<<"$sizes" || { echo "FAIL: window icon lacks $size"; missing=1; }
done
[ "$missing" -eq 0 ] && echo "window icon checks passed"
exit "$missing"
