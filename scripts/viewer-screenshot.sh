#!/usr/bin/env bash
# Makes the README's picture of the viewer: the main window at its default size during a live acquisition from
# the controller simulator over HTTPS, on a virtual display. Needs the debug build (its test hooks drive the
# window and trust the simulator's certificate authority) and Xvfb.
#   scripts/viewer-screenshot.sh [output.png]      (default: docs/vistrel-main-window.png)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZAN_BUILD_DIR:-$root/build/debug}"
output="${1:-$root/docs/vistrel-main-window.png}"
mkdir -p "$(dirname "$output")"
output="$(cd "$(dirname "$output")" && pwd)/$(basename "$output")"

work="$(mktemp -d)"
xvfb=""
simulator=""
cleanup() {
  [ -n "$simulator" ] && kill "$simulator" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A free display number: the first without a lock file.
number=90
while [ -e "/tmp/.X${number}-lock" ] && [ "$number" -lt 190 ]; do number=$((number + 1)); done
Xvfb ":$number" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done

# Four people in front of the sensor (a read answers at most four): each read of the simulator answers these
# detections (sequence:distance cm:azimuth byte:raw RCS).
detections=()
for d in 1:120:0xF4:60000 2:170:0x0A:150000 3:215:0xEE:45000 4:265:0x14:110000; do
  detections+=(--rcs-detection "$d")
done
mkfifo "$work/simulator.in"
"$build/bin/controller-simulator" --https --ca-file "$work/ca.pem" "${detections[@]}" \
  <"$work/simulator.in" >"$work/simulator.out" 2>&1 &
simulator=$!
exec 3>"$work/simulator.in"  # the simulator runs while this stays open
for _ in $(seq 100); do [ -s "$work/simulator.out" ] && break; sleep 0.1; done
port="$(head -n 1 "$work/simulator.out")"

cat >"$work/script.txt" <<STEPS
wait 500
click buttonStartAcquiring
waitsamples 580
wait 600
grab $output
click buttonOk
STEPS
(
  cd "$work"  # the settings file, at its defaults: the window at its default size
  printf '%s\n' protocol:https "ipAddress:127.0.0.1:$port" username:admin password:Admin-1234 sensorId:1 rcs:12 \
    sensorModel:R610A-WL powerMode:1 field1_Distance:1800 field2_Distance:1200 field1_FOVLeft:40 \
    field1_FOVRight:40 field2_FOVLeft:30 field2_FOVRight:30 |
    DISPLAY=":$number" QT_QPA_PLATFORM=xcb ZAN_TEST_CA_FILE="$work/ca.pem" ZAN_TEST_VIEWER_SCRIPT="$work/script.txt" \
      ZAN_TEST_VIEWER_REPORT="$work/report.txt" ASAN_OPTIONS=detect_leaks=0 "$build/bin/Vistrel" en >/dev/null 2>"$work/viewer.log"
)
exec 3>&-
if [ -s "$work/report.txt" ]; then
  cat "$work/report.txt" >&2
fi
[ -s "$output" ] || { echo "no picture made" >&2; exit 1; }
echo "$output"
