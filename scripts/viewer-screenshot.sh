#!/usr/bin/env bash
# Makes the README's pictures of the viewer: the main window during a live acquisition from the controller
# simulator over HTTPS, on a virtual display: at its default size (1200 x 1000) in English, and as it first opens on
# screens of 1024 x 768 and 1366 x 768 in English, German and Japanese. Needs the debug build (its test hooks drive
# the window and trust the simulator's certificate authority), Xvfb and a font with Japanese glyphs, which
# scripts/install-deps.sh installs (this script runs it when no such font is there).
#   scripts/viewer-screenshot.sh [folder]      (default: docs/)
# writes vistrel-main-window.png, vistrel-<width>x<height>-<language>.png (every pane shown),
# vistrel-silent-controller-en.png (a controller that stops answering its reads), vistrel-silent-login-ja.png (one
# that does not answer the login after Start) and vistrel-login-refused-de.png (a password the controller refuses)
# there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZAN_BUILD_DIR:-$root/build/debug}"
folder="${1:-$root/docs}"
mkdir -p "$folder"
folder="$(cd "$folder" && pwd)"

work="$(mktemp -d)"
xvfb=""
simulator=""
cleanup() {
  [ -n "$simulator" ] && kill "$simulator" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Without a Japanese font the Japanese pictures would show boxes: none is made then.
if ! fc-list :lang=ja | grep -q .; then
  bash "$root/scripts/install-deps.sh"
  fc-cache -f >/dev/null 2>&1 || true
fi
if ! fc-list :lang=ja | grep -q .; then
  echo "no font with Japanese glyphs (fc-list :lang=ja): install fonts-ipafont-gothic" >&2
  exit 1
fi

# Four people in front of the sensor (a read answers at most four): each read of the simulator answers these
# detections (sequence:distance cm:azimuth byte:raw RCS).
detections=()
for d in 1:120:0xF4:60000 2:170:0x0A:150000 3:215:0xEE:45000 4:265:0x14:110000; do
  detections+=(--rcs-detection "$d")
done
# Starts the simulator with the given extra options; it runs while descriptor 3 stays open.
start_simulator() {
  rm -f "$work/simulator.in" "$work/simulator.out"
  mkfifo "$work/simulator.in"
  "$build/bin/controller-simulator" --https --ca-file "$work/ca.pem" "${detections[@]}" "$@" \
    <"$work/simulator.in" >"$work/simulator.out" 2>&1 &
  simulator=$!
  exec 3>"$work/simulator.in"
  for _ in $(seq 100); do [ -s "$work/simulator.out" ] && break; sleep 0.1; done
  port="$(head -n 1 "$work/simulator.out")"
}
stop_simulator() {
  exec 3>&-
  kill "$simulator" 2>/dev/null || true
  wait "$simulator" 2>/dev/null || true
  simulator=""
}
start_simulator

# One picture: a virtual screen of the given size, the viewer in the given language at its first start there (the
# settings file at its defaults), the window saved once the ring is nearly full.
# The steps between the first wait and the picture come from $steps.
steps_live='click buttonStartAcquiring
waitsamples 580
focus sliderThresholdLow
wait 600'
steps_every_pane='click buttonShowAdvancedInfo
click buttonShowLog
click buttonStartAcquiring
waitsamples 580
focus sliderThresholdLow
wait 600'
steps_silent='click buttonStartAcquiring
waitlog waiting for it
wait 300'
steps_silent_login='click buttonStartAcquiring
wait 4500'
steps_refused='click buttonStartAcquiring
waitlog abgelehnt
wait 300'
steps="$steps_live"
password=Admin-1234
shoot() {
  local screen="$1" language="$2" output="$3"
  rm -f "$output"
  local number=90
  while [ -e "/tmp/.X${number}-lock" ] && [ "$number" -lt 190 ]; do number=$((number + 1)); done
  Xvfb ":$number" -screen 0 "${screen}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done
  rm -rf "$work/run" && mkdir "$work/run"
  cat >"$work/run/script.txt" <<STEPS
wait 500
$steps
grab $output
click buttonOk
STEPS
  (
    cd "$work/run"
    printf '%s\n' protocol:https "ipAddress:127.0.0.1:$port" username:admin "password:$password" sensorId:1 rcs:12 \
      sensorModel:R610A-WL powerMode:1 field1_Distance:1800 field2_Distance:1200 field1_FOVLeft:40 \
      field1_FOVRight:40 field2_FOVLeft:30 field2_FOVRight:30 |
      DISPLAY=":$number" QT_QPA_PLATFORM=xcb ZAN_TEST_CA_FILE="$work/ca.pem" \
        ZAN_TEST_VIEWER_SCRIPT="$work/run/script.txt" ZAN_TEST_VIEWER_REPORT="$work/run/report.txt" \
        ASAN_OPTIONS=detect_leaks=0 "$build/bin/Vistrel" "$language" >/dev/null 2>"$work/run/viewer.log"
  )
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=""
  if [ -s "$work/run/report.txt" ]; then
    cat "$work/run/report.txt" >&2
  fi
  [ -s "$output" ] || { echo "no picture made: $output" >&2; exit 1; }
  echo "$output"
}

shoot 1920x1080 en "$folder/vistrel-main-window.png"
# The smaller screens with every pane shown: the advanced charts and the log.
steps="$steps_every_pane"
for screen in 1024x768 1366x768; do
  for language in en de ja; do
    shoot "$screen" "$language" "$folder/vistrel-$screen-$language.png"
  done
done
stop_simulator

# One picture on a 1024 x 768 screen against a simulator of its own, which leaves the command named last unanswered
# 300 times in a row (none named: it answers everything), so that it is still silent when the picture is taken (30
# are used up about three seconds after Start).
#   shoot_against_simulator steps language output [command]
shoot_against_simulator() {
  local shot_steps="$1" language="$2" output="$3" unanswered="${4:-}"
  local options=()
  if [ -n "$unanswered" ]; then
    for _ in $(seq 300); do options+=(--no-answer "$unanswered"); done
  fi
  start_simulator "${options[@]}"
  steps="$shot_steps"
  shoot 1024x768 "$language" "$output"
  stop_simulator
}

# A controller that stops answering its RCS reads: the notice over the bubble chart.
shoot_against_simulator "$steps_silent" en "$folder/vistrel-silent-controller-en.png" RCS_READER_GET
# A controller that does not answer the login after Start: the same notice, in Japanese.
shoot_against_simulator "$steps_silent_login" ja "$folder/vistrel-silent-login-ja.png" VERIFY_SECURE_PASSWORD
# A password the controller refuses: the failure's notice in the same place, in German.
password=Wrong-pass
shoot_against_simulator "$steps_refused" de "$folder/vistrel-login-refused-de.png"
