#!/usr/bin/env bash
# Hears the viewer through a real screen reader: Orca speaking to the dummy output of speech-dispatcher, on a
# virtual display with its own D-Bus session and accessibility bus, the viewer against the controller simulator over
# HTTPS, driven by keyboard alone. Prints, step by step, the words Orca said (the "SPEECH OUTPUT" lines of its debug
# file, without their debug tail): the Tab cycle from where the window puts the focus, the two threshold views and
# their state by Space and by Return, the plus and minus buttons by Return and Space, "Show advanced charts" pressed
# both ways, the log pane read line by line, a flat review of the window from the threshold slider, and a save and an
# open.
#   scripts/viewer-by-ear.sh [language]      (default: en; fr es de it zh ja en)
# Run it as root on Debian 12: it installs what it lacks (orca, speech-dispatcher, xvfb, at-spi2-core, dbus,
# xdotool). Needs the debug build (its test hooks answer the file dialogs and trust the simulator's certificate
# authority). Every wait is bounded; it stops by itself and ends every process it started. It refuses to run while
# another Orca runs as the same user (Orca would not start), and never replaces one. BY_EAR_DEBUG_FILE=path keeps
# Orca's whole debug file.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZAN_BUILD_DIR:-$root/build/debug}"
language="${1:-en}"

if [ "$(id -u)" -ne 0 ]; then
  echo "run as root: the script installs the packages it lacks" >&2
  exit 1
fi
packages=(orca speech-dispatcher xvfb at-spi2-core dbus dbus-x11 xdotool)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive timeout 900 apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi
for program in Vistrel controller-simulator; do
  [ -x "$build/bin/$program" ] || { echo "no $build/bin/$program: build the debug preset first" >&2; exit 1; }
done
if pgrep -u "$(id -u)" -x orca >/dev/null; then
  echo "another Orca runs as this user; it is left alone and this script stops (Orca would not start)" >&2
  exit 1
fi

work="$(mktemp -d)"
pids=()
cleanup() {
  local pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  # BY_EAR_DEBUG_FILE keeps Orca's whole debug file there.
  if [ -n "${BY_EAR_DEBUG_FILE:-}" ] && [ -f "$work/orca.debug" ]; then cp "$work/orca.debug" "$BY_EAR_DEBUG_FILE"; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
# Starts a program in the background, remembered for the clean-up.
spawn() {
  "$@" &
  pids+=($!)
}
# Waits (at most $1 tenths of a second) until the command that follows succeeds.
wait_for() {
  local tenths="$1"
  shift
  for _ in $(seq "$tenths"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

# A session of its own: nothing of the machine's desktop, settings or buses is used or changed.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS || true

number=90
while [ -e "/tmp/.X${number}-lock" ] && [ "$number" -lt 190 ]; do number=$((number + 1)); done
spawn Xvfb ":$number" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1
export DISPLAY=":$number"
wait_for 100 test -e "/tmp/.X11-unix/X$number" || { echo "Xvfb did not start" >&2; exit 1; }

spawn dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/bus" >"$work/dbus.log" 2>&1
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
wait_for 50 test -S "$work/bus" || { echo "the D-Bus session did not start" >&2; exit 1; }
spawn /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1
wait_for 50 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress ||
  { echo "the accessibility bus did not start" >&2; exit 1; }

# Speech goes to the dummy output module, its sound to ALSA's null device: nothing is heard, Orca's debug file says
# what it spoke.
mkdir -p "$work/speechd"
cat >"$work/speechd/speechd.conf" <<'CONF'
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
AudioOutputMethod "alsa"
CONF
echo 'pcm.!default { type null }' >"$HOME/.asoundrc"
spawn speech-dispatcher -s -t 0 -C "$work/speechd" -m /usr/lib/speech-dispatcher-modules -c unix_socket \
  -S "$XDG_RUNTIME_DIR/speechd.sock" -L "$work" >"$work/speechd.log" 2>&1
export SPEECHD_ADDRESS="unix_socket:$XDG_RUNTIME_DIR/speechd.sock"
wait_for 50 test -S "$XDG_RUNTIME_DIR/speechd.sock" || { echo "speech-dispatcher did not start" >&2; exit 1; }

# Orca writes its debug file through a buffer of several kilobytes, and a line at a time only to a terminal: it
# writes to a pseudo-terminal, whose other end this copies to the file as it comes.
debug="$work/orca.debug"
: >"$debug"
spawn python3 -c '
import os, pty, signal, sys, tty
# Ends by itself should the script be killed before its clean-up.
signal.alarm(1800)
master, slave = pty.openpty()
tty.setraw(slave)
print(os.ttyname(slave), flush=True)
with open(sys.argv[1], "ab", buffering=0) as out:
    while True:
        try:
            data = os.read(master, 65536)
        except OSError:
            break
        if not data:
            break
        out.write(data)
' "$debug" >"$work/debug-tty"
wait_for 50 test -s "$work/debug-tty" || { echo "no pseudo-terminal for Orca's debug output" >&2; exit 1; }
mkdir -p "$work/orca-prefs"
spawn orca --user-prefs "$work/orca-prefs" --disable braille --disable braille-monitor \
  --debug-file "$(head -n 1 "$work/debug-tty")" >"$work/orca.log" 2>&1
if ! wait_for 300 grep -q "SPEECH OUTPUT" "$debug"; then
  echo "Orca did not start speaking" >&2
  tail -n 20 "$work/orca.log" "$debug" >&2 || true
  exit 1
fi

# The simulated controller, as the README's pictures use it.
mkfifo "$work/simulator.in"
"$build/bin/controller-simulator" --https --ca-file "$work/ca.pem" --rcs-detection 1:150:0xF6:60000 \
  <"$work/simulator.in" >"$work/simulator.out" 2>&1 &
pids+=($!)
exec 3>"$work/simulator.in"
wait_for 100 test -s "$work/simulator.out" || { echo "the simulator did not start" >&2; exit 1; }
port="$(head -n 1 "$work/simulator.out")"

# The viewer, in parameter mode (its dialog bar shown); its test script answers the file dialogs with these names
# (two saves, then an open of the first). The focus stays where the window puts it when it opens.
mkdir -p "$work/viewer"
cat >"$work/viewer/script.txt" <<STEPS
save $work/viewer/saved-by-ear.rcs
save $work/viewer/second.rcs
open $work/viewer/saved-by-ear.rcs
STEPS
printf '%s\n' protocol:https "ipAddress:127.0.0.1:$port" username:admin password:Admin-1234 sensorId:1 rcs:12 \
  sensorModel:R610A-WL powerMode:1 field1_Distance:1800 field1_FOVLeft:40 field1_FOVRight:40 |
  env -C "$work/viewer" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 \
    ZAN_TEST_CA_FILE="$work/ca.pem" ZAN_TEST_VIEWER_SCRIPT="$work/viewer/script.txt" \
    ZAN_TEST_VIEWER_REPORT="$work/viewer/report.txt" ASAN_OPTIONS=detect_leaks=0 \
    timeout 600 "$build/bin/Vistrel" "$language" >"$work/viewer/result.txt" 2>"$work/viewer/viewer.log" &
pids+=($!)
wait_for 200 xdotool search --name '^Vistrel' || { echo "the viewer's window did not appear" >&2; exit 1; }
window="$(xdotool search --name '^Vistrel' | head -n 1)"
opened="$(wc -l <"$debug")"
xdotool windowfocus "$window" 2>/dev/null || true
sleep 4

# What Orca said since line $1 of its debug file, one line a phrase: the words alone, without the time, the quotes,
# the voice and the voice's settings that its debug file adds ("SPEECH OUTPUT: 'return '{'established': False}"
# and "SPEECH OUTPUT: 'Min'[{'established': False}]" print "return" and "Min").
said_since() {
  tail -n +"$(($1 + 1))" "$debug" | grep -a "SPEECH OUTPUT: '" |
    sed -E -e "s/^.*SPEECH OUTPUT: '(.*)'( voice=[^ {[]*)? ?(\{.*\}|\[.*\]|None)?[[:space:]]*\$/\1/" \
      -e 's/[[:space:]]+$//' -e 's/^/    /' || true
}
lines() { wc -l <"$debug"; }
# One step: a title, the keys (xdotool key arguments), then what Orca said within the settling time.
step() {
  local title="$1"
  shift
  local from
  from="$(lines)"
  xdotool key --delay 150 "$@"
  sleep "${settle:-1.5}"
  echo "-- $title [keys: $*]"
  said_since "$from"
}
# The window's text in the viewer's language as a screen reader gets it (the first line of the translation, without
# break marks and mnemonics), for matching what Orca says; the English text when there is none.
translated() {
  python3 - "$root/viewer/Languages/Vistrel_$language.ts" "$1" <<'PY' 2>/dev/null || printf '%s\n' "$1"
import sys
import xml.etree.ElementTree as tree
path, source = sys.argv[1], sys.argv[2]
for message in tree.parse(path).getroot().iter("message"):
    if message.findtext("source") == source and (message.findtext("translation") or "").strip():
        text = message.findtext("translation").replace("\u200b", "").replace("&", "")
        print(text.split("\n")[0].strip())
        break
else:
    print(source)
PY
}
# Tab until Orca names the window's text `$1` (at most 25 stops); prints what each stop said.
tab_to() {
  local name from
  name="$(translated "$1")"
  for _ in $(seq 25); do
    from="$(lines)"
    xdotool key Tab
    sleep 0.8
    if said_since "$from" | grep -q -F "$name"; then
      echo "-- Tab to $name"
      said_since "$from"
      return 0
    fi
  done
  echo "-- $name not reached by Tab"
  return 1
}

# What Orca said since line $1, on one line.
said_on_one_line() { said_since "$1" | sed -e 's/^ *//' | paste -s -d ' ' -; }

echo "== Orca $(orca --version 2>/dev/null | head -n 1), viewer in '$language'"
echo "== 1. The Tab cycle from where the window puts the focus, one stop a line, until it comes back there"
echo "   the window opened: $(said_on_one_line "$opened")"
first="$(translated "RCS Value for Xun App")"
for stop in $(seq 30); do
  before="$(lines)"
  xdotool key Tab
  sleep 0.8
  now="$(said_on_one_line "$before")"
  echo "   stop $stop: $now"
  if printf '%s\n' "$now" | grep -q -F "$first"; then break; fi
done

echo "== 2. The threshold views and their state, by Space and by Return"
tab_to "Show samples above threshold" || true
step "where am I" KP_Enter
tab_to "Show samples below threshold" || true
step "Return on the view not in force" Return
step "Shift+Tab back to the other view" shift+Tab
step "Space on the view not in force" space
step "Return on the view in force" Return
step "Tab to the other view" Tab
step "Space on the view not in force" space

echo "== 3. The plus and minus buttons"
tab_to "Raise the RCS threshold" || true
step "Return" Return
step "Space" space
tab_to "Lower the RCS threshold" || true
step "Return" Return
tab_to "Increase the distance shown" || true
step "Return" Return
step "Space" space
tab_to "Decrease the distance shown" || true
step "Return" Return

echo "== 4. Show advanced charts pressed, both ways"
tab_to "Show advanced charts" || true
step "Return" Return
step "Return again" Return

echo "== 5. The log pane, line by line"
tab_to "Show Log" || true
step "Return" Return
tab_to "Actions log" || true
step "Ctrl+End" ctrl+End
step "Up" Up
step "Up" Up
step "Down" Down

echo "== 6. Flat review from the threshold slider"
tab_to "RCS Value for Xun App" || true
settle=1 step "current line (KP 8)" KP_Up
for _ in $(seq 12); do settle=1 step "next line (KP 9)" KP_Prior; done
for _ in $(seq 24); do settle=1 step "previous line (KP 7)" KP_Home; done
grep -a -o "FLAT REVIEW: [0-9]* on-screen objects found for.*" "$debug" | tail -n 1 | sed -e 's/^/    /'
step "leave flat review (KP -)" KP_Subtract

echo "== 7. Save and Open"
tab_to "Save to file" || true
settle=3 step "Return on Save to file" Return
settle=3 step "Return on Save to file again" Return
tab_to "Open file" || true
settle=3 step "Return on Open file" Return

step "Escape (cancel)" Escape
echo "== The viewer's result lines"
wait_for 100 test -s "$work/viewer/result.txt" || true
sed -e 's/^/    /' "$work/viewer/result.txt"
