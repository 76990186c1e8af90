#!/usr/bin/env bash
# Hears the viewer through a real screen reader: Orca, in the language the viewer is given, speaking to the dummy
# output of speech-dispatcher, on a virtual display with a window manager, its own D-Bus session and accessibility
# bus, the viewer against the controller simulator over HTTPS, driven by keyboard alone. Prints, step by step, the
# words Orca gave its speech server, every line of each: the Tab cycle from where the window puts the focus, the two
# threshold views and their state by Space and by Return, the plus and minus buttons by Return and Space, "Show
# advanced charts" pressed both ways, the log pane read line by line, a line arriving in the log (the controller silent
# for a while during an acquisition) after each key that moves the log's caret, a flat review of the window from the
# threshold slider, then a save under a new name, a save over that file answered Yes, an open of it, an open by its
# name without ".rcs" and a save over it answered No, each through the real file dialog with the name typed.
# Then a fast typist's way back into the log after Start: Return on START and at once Shift+Tab to the log, 30 ms
# between keys, after Ctrl+End and after Ctrl+Home in the log, and the same 400 ms apart; Return in the log, after which
# the window is still open; the arrow keys between the threshold views.
# Or, with "log", the ways the keyboard comes back into the log, each in a number of rounds (3 unless given), 30 ms
# and 400 ms between keys: Tab out and Shift+Tab back and the reverse, each then Ctrl+End or Page Down, Ctrl+End twice,
# a window Orca does not follow (xmessage) opened and closed, then Ctrl+End, and a window Orca follows; with a tally
# of the rounds in which Orca said the newest line, and "blank".
#   scripts/viewer-by-ear.sh [language [trials|keys|log [rounds]]]      (language: fr es de it zh ja en, default en)
# With "keys" it runs only the last part (the log shown first).
# With a number of trials it runs instead, that many times each in a viewer of its own, an open of a file and a save
# over it answered Yes, each with the name typed, and counts the times Orca named the button that opened the dialog
# once the dialog had closed.
# Run it as root on Debian 12: it installs what it lacks and makes the language's locale; the session itself runs as
# the user nobody, so that it neither meets nor ends an Orca of the caller (Orca refuses to start beside another of
# the same user, and "orca --replace" ends every one). Needs the debug build (it trusts the simulator's certificate
# authority). Every wait is bounded; it stops by itself and ends every process it started. BY_EAR_DEBUG_FILE=path
# keeps Orca's whole debug file.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZAN_BUILD_DIR:-$root/build/debug}"
language="${1:-en}"
trials="${2:-}"

case "$language" in
  en) locale=en_US.UTF-8 ;;
  fr) locale=fr_FR.UTF-8 ;;
  es) locale=es_ES.UTF-8 ;;
  de) locale=de_DE.UTF-8 ;;
  it) locale=it_IT.UTF-8 ;;
  zh) locale=zh_CN.UTF-8 ;;
  ja) locale=ja_JP.UTF-8 ;;
  *) echo "usage: $0 [fr|es|de|it|zh|ja|en [trials|keys|log [rounds]]]" >&2; exit 2 ;;
esac
only_keys=""
only_log=""
rounds=3
if [ "$trials" = keys ]; then
  only_keys=1
  trials=""
elif [ "$trials" = log ]; then
  only_log=1
  rounds="${3:-3}"
  trials=""
  if ! [[ "$rounds" =~ ^[1-9][0-9]?$ ]]; then
    echo "usage: $0 language log [rounds] (rounds: 1 to 99)" >&2
    exit 2
  fi
fi
if [ -n "$trials" ] && ! [[ "$trials" =~ ^[1-9][0-9]?$ ]]; then
  echo "usage: $0 [fr|es|de|it|zh|ja|en [trials|keys]] (trials: 1 to 99)" >&2
  exit 2
fi

# Ends the session (as root): its process, then its folder; BY_EAR_DEBUG_FILE gets Orca's debug file first.
finish_session() {
  if [ -n "$session" ]; then
    kill -TERM "$session" 2>/dev/null || true
    wait "$session" 2>/dev/null || true
  fi
  if [ -n "${BY_EAR_DEBUG_FILE:-}" ] && [ -f "$work/orca.debug" ]; then cp "$work/orca.debug" "$BY_EAR_DEBUG_FILE"; fi
  rm -rf "$work"
}

# As root: what the session needs, then the session as nobody in a folder of its own.
if [ -z "${BY_EAR_SESSION_WORK:-}" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "run as root: the script installs the packages it lacks" >&2
    exit 1
  fi
  packages=(orca speech-dispatcher xvfb openbox at-spi2-core dbus-daemon dbus-bin xdotool python3 procps locales
    x11-utils)
  missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep 'install ok installed' >/dev/null || missing+=("$p")
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive timeout 900 apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
  fi
  # Orca speaks its own words ("push button", "selected") in its locale's language, and only if that locale exists.
  # grep reads all of the list: one that stopped at the first match would fail the pipe under pipefail.
  if ! locale -a 2>/dev/null | grep -ix "${locale%.UTF-8}.utf-\?8" >/dev/null; then
    localedef -i "${locale%.UTF-8}" -f UTF-8 "$locale"
  fi
  for program in Vistrel controller-simulator; do
    [ -x "$build/bin/$program" ] || { echo "no $build/bin/$program: build the debug preset first" >&2; exit 1; }
  done
  script="$root/scripts/$(basename "$0")"
  # shellcheck disable=SC2016 # expanded by the inner shell
  if ! setpriv --reuid=nobody --regid=nogroup --clear-groups sh -c \
    'test -r "$1" && test -r "$2" && test -x "$3/bin/Vistrel" && test -x "$3/bin/controller-simulator"' \
    sh "$script" "$root/viewer/Languages/Vistrel_en.ts" "$build"; then
    echo "the user nobody cannot read $root or run the programs of $build" >&2
    exit 1
  fi
  [ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix
  work="$(mktemp -d)"
  chown nobody:nogroup "$work"
  session=""
  trap finish_session EXIT
  trap 'exit 130' INT TERM HUP
  BY_EAR_SESSION_WORK="$work" ZAN_BUILD_DIR="$build" \
    setpriv --reuid=nobody --regid=nogroup --clear-groups bash "$script" "$@" &
  session=$!
  status=0
  wait "$session" || status=$?
  session=""
  exit "$status"
fi

# As nobody, from here on.
work="$BY_EAR_SESSION_WORK"
if pgrep -u "$(id -u)" -x orca >/dev/null; then
  echo "another Orca runs as $(id -un); it is left alone and this script stops (Orca would not start)" >&2
  exit 1
fi
pids=()
cleanup() {
  local pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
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

number=92
while [ -e "/tmp/.X${number}-lock" ] && [ "$number" -lt 190 ]; do number=$((number + 1)); done
spawn Xvfb ":$number" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1
export DISPLAY=":$number"
wait_for 100 test -e "/tmp/.X11-unix/X$number" || { echo "Xvfb did not start" >&2; exit 1; }
# A window manager, as on a desktop: which window is active after a dialog, and so where the focus goes, is its
# answer.
spawn openbox --sm-disable >"$work/openbox.log" 2>&1
wait_for 100 xdotool get_num_desktops || { echo "the window manager did not start" >&2; exit 1; }

spawn dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/bus" >"$work/dbus.log" 2>&1
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
wait_for 50 test -S "$work/bus" || { echo "the D-Bus session did not start" >&2; exit 1; }
spawn /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1
wait_for 50 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress ||
  { echo "the accessibility bus did not start" >&2; exit 1; }

# Speech goes to the dummy output module, its sound to ALSA's null device: nothing is heard, Orca's debug file says
# what it gave the speech server.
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
signal.alarm(3600)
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
# Orca in the viewer's language, whatever the caller's: its own words too.
spawn env -u LC_ALL LANG="$locale" LC_MESSAGES="$locale" LANGUAGE="$language" \
  orca --user-prefs "$work/orca-prefs" --disable braille --disable braille-monitor \
  --debug-file "$(head -n 1 "$work/debug-tty")" >"$work/orca.log" 2>&1
if ! wait_for 300 grep -q "SPEECH DISPATCHER: Speaking" "$debug"; then
  echo "Orca did not start speaking" >&2
  tail -n 20 "$work/orca.log" "$debug" >&2 || true
  exit 1
fi

# The simulated controller, as the README's pictures use it.
mkfifo "$work/simulator.in"
"$build/bin/controller-simulator" --https --ca-file "$work/ca.pem" --rcs-detection 1:150:0xF6:60000 \
  <"$work/simulator.in" >"$work/simulator.out" 2>&1 &
simulator=$!
pids+=("$simulator")
exec 3>"$work/simulator.in"
wait_for 100 test -s "$work/simulator.out" || { echo "the simulator did not start" >&2; exit 1; }
port="$(head -n 1 "$work/simulator.out")"
mkdir -p "$work/viewer"

# What Orca gave its speech server since line $1 of its debug file, one line a line of speech. Each utterance is a
# "SPEECH DISPATCHER: Speaking '<speak>...</speak>'" entry: its text in SSML with a mark before each word, its lines
# (an utterance may have several) continued on debug lines indented by 18 spaces, and the voice's settings after it.
# The "SPEECH OUTPUT" lines before it are what Orca meant to say, before its pronunciation rules, and the rest of the
# file (events, "FLAT REVIEW: ..." and so on) is not speech.
said_since() {
  tail -n +"$(($1 + 1))" "$debug" | python3 -c '
import re, sys
stamp = re.compile(r"^[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{6} - ")
entries = []
for line in sys.stdin.buffer.read().decode("utf-8", "replace").split("\n"):
    if stamp.match(line):
        entries.append(line[stamp.match(line).end():])
    elif line.startswith(" " * 18) and entries:
        entries[-1] += "\n" + line[18:]
    else:
        entries.append(line)
head = "SPEECH DISPATCHER: Speaking '"'"'<speak>"
for entry in entries:
    end = entry.find("</speak>")
    if not entry.startswith(head) or end < 0:
        continue
    text = re.sub(r"<mark name=\"[0-9]+:[0-9]+\"/>", "", entry[len(head):end])
    text = text.replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&")
    for line in text.split("\n"):
        if line.strip():
            print("    " + line.strip())
'
}
lines() { wc -l <"$debug"; }
# Whether Orca said the text $2 since line $1. What it said is read whole first: a grep that stopped at the first
# match would break the parser's pipe and, under pipefail, answer no.
said_has() {
  local said
  said="$(said_since "$1")"
  [[ "$said" == *"$2"* ]]
}
# How many utterances Orca gave its speech server since line $1.
utterances_since() { tail -n +"$(($1 + 1))" "$debug" | grep -a -c "SPEECH DISPATCHER: Speaking '" || true; }
# Lets Orca finish: at least $2 seconds after line $1 of its debug file; with `expect` set, until it has said that
# text (at most 20 seconds: a dialog may take long to show on a loaded machine); with `want` set, until it has
# given that many utterances (at most 5 seconds); then until it has said nothing new for `quiet` seconds (1 unless
# set; at most 5 times).
settle_since() {
  local from="$1" count last
  sleep "$2"
  if [ -n "${expect:-}" ]; then
    for _ in $(seq 40); do
      said_has "$from" "$expect" && break
      sleep 0.5
    done
  fi
  if [ -n "${want:-}" ]; then
    for _ in $(seq 25); do
      [ "$(utterances_since "$from")" -ge "$want" ] && break
      sleep 0.2
    done
  fi
  last="$(utterances_since "$from")"
  for _ in $(seq 5); do
    sleep "${quiet:-1}"
    count="$(utterances_since "$from")"
    [ "$count" = "$last" ] && return 0
    last="$count"
  done
}
# One step: a title, the keys (xdotool key arguments), then what Orca said.
step() {
  local title="$1"
  shift
  local from
  from="$(lines)"
  xdotool key --delay 150 "$@"
  settle_since "$from" "${settle:-1}"
  echo "-- $title [keys: $*]"
  said_since "$from"
}
# What Orca said since line $1, on one line.
said_on_one_line() { said_since "$1" | sed -e 's/^ *//' | paste -s -d ' ' -; }
# Types $1 into the focused control, as a user would, and prints what Orca said on one line.
type_text() {
  local from
  from="$(lines)"
  xdotool type --delay 120 "$1"
  settle_since "$from" 0
  echo "-- typed $1: $(said_on_one_line "$from")"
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
# Tab (or the key $2) until Orca names the window's text `$1` (at most 20 stops, the cycle has 17); prints what the
# last stop said and keeps the number of stops in `stops`. With `skip` set, that many stops are passed first without
# listening (the trials know the way).
tab_to() {
  local name from key="${2:-Tab}" stop
  name="$(translated "$1")"
  for ((stop = 1; stop <= ${skip:-0}; stop++)); do xdotool key --delay 200 "$key"; done
  for ((stop = ${skip:-0} + 1; stop <= 20; stop++)); do
    from="$(lines)"
    xdotool key "$key"
    # The key's echo and the stop's name.
    want=2 quiet=0.5 settle_since "$from" 0
    if said_has "$from" "$name"; then
      echo "-- $key to $name"
      said_since "$from"
      stops="$stop"
      return 0
    fi
  done
  echo "-- $name not reached by $key"
  return 1
}

# Whether Orca named `$2` since line $1 of its debug file: after a dialog, whether the focus came back to the button
# that opened it. Prints the answer.
came_back() {
  if said_has "$1" "$2"; then
    echo "   the focus came back to $2"
  else
    echo "   the focus did not come back to $2"
    return 1
  fi
}

# The viewer, in parameter mode (its dialog bar shown), in $work/viewer, its result lines in $work/viewer/result.txt.
viewer=""
stops=0
start_viewer() {
  printf '%s\n' protocol:https "ipAddress:127.0.0.1:$port" username:admin password:Admin-1234 sensorId:1 rcs:12 \
    sensorModel:R610A-WL powerMode:1 field1_Distance:1800 field1_FOVLeft:40 field1_FOVRight:40 |
    env -C "$work/viewer" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 \
      ZAN_TEST_CA_FILE="$work/ca.pem" ASAN_OPTIONS=detect_leaks=0 \
      timeout 600 "$build/bin/Vistrel" "$language" >"$work/viewer/result.txt" 2>>"$work/viewer/viewer.log" &
  viewer=$!
  pids+=("$viewer")
  wait_for 200 xdotool search --name '^Vistrel' || { echo "the viewer's window did not appear" >&2; exit 1; }
  opened="$(lines)"
  # The window manager activates the new window, and Orca names the control that has the focus.
  expect="$first" settle_since "$opened" 1
}
# Ends the viewer of a trial, wherever the focus is.
end_viewer() {
  kill "$viewer" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$viewer" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$viewer" 2>/dev/null || true
  wait "$viewer" 2>/dev/null || true
}
# The save dialog from the focused "Save to file", the name typed, Return; for a file that exists ($2 "over"),
# Shift+Tab to Yes and Return, or ($2 "kept") Return on No, the prompt's default, which leaves the dialog open with
# the name field, then Escape. Whether the focus came back to "Save to file".
save_as() {
  local from
  expect="$save_title" step "Return on Save to file" Return
  type_text "$1"
  from="$(lines)"
  expect="$1.rcs" step "Return" Return
  if [ "$2" = over ]; then
    step "Shift+Tab to Yes" shift+Tab
    from="$(lines)"
    expect="$1.rcs" step "Return on Yes" Return
  elif [ "$2" = kept ]; then
    expect="$1" step "Return on No" Return
    from="$(lines)"
    step "Escape" Escape
  fi
  came_back "$from" "$save_name"
}
# The open dialog from the focused "Open file", the name typed, Return. Whether the focus came back to "Open file".
open_file() {
  local from
  expect="$open_title" step "Return on Open file" Return
  type_text "$1"
  from="$(lines)"
  expect="$1" step "Return" Return
  came_back "$from" "$open_name"
}

# From the log: Tab to START, whose number of stops is kept in `back`; Return on it and at once as many Shift+Tab,
# which lead back to the log (STOP stands where START stood), $1 ms between keys. Prints what Orca said, the changes of
# its focus that its debug file records ("Notify: False" for one it did not speak), and whether it named the log; then
# stops the acquisition and goes back to the log by Tab.
into_log_after_start() {
  local delay="$1" from keys=() i
  tab_to "START acquiring" >/dev/null || return 1
  back="$stops"
  for ((i = 0; i < back; i++)); do keys+=(shift+Tab); done
  from="$(lines)"
  xdotool key --delay "$delay" Return "${keys[@]}"
  expect="$log_name" settle_since "$from" 2 || true
  echo "-- Return on START, then at once $back Shift+Tab back to the log, $delay ms apart"
  said_since "$from"
  tail -n +"$((from + 1))" "$debug" | grep -a "Changing locusOfFocus" |
    sed -e 's/^[0-9:.]* - //' -e 's/^/     focus: /' || true
  if said_has "$from" "$log_name"; then
    echo "   the log was named"
  else
    echo "   the log was not named"
  fi
  tab_to "STOP acquiring" >/dev/null && step "Return on STOP" Return >/dev/null
  tab_to "Actions log" >/dev/null
}
# Return in the log: Orca's words, and whether the window is still open and has written no result.
return_in_log() {
  step "Return in the log" Return
  if kill -0 "$viewer" 2>/dev/null && ! [ -s "$work/viewer/result.txt" ]; then
    echo "   the window is still open"
  else
    echo "   the window closed: $(paste -s -d ' ' "$work/viewer/result.txt")"
  fi
}
# The fast and the slow way back into the log after Start, Return in the log and the arrow keys on the threshold views,
# from the log.
keys_in_the_log() {
  step "ctrl+End" ctrl+End
  into_log_after_start 30
  step "ctrl+Home" ctrl+Home
  into_log_after_start 30
  step "ctrl+End" ctrl+End
  into_log_after_start 400
  return_in_log
  step "Escape in the log" Escape
  return_in_log
  tab_to "Show samples above threshold" || true
  step "Right" Right
  step "Right again (the last view)" Right
  step "Left" Left
}

# The word Orca says for an empty line, in its language.
blank="$(/usr/bin/python3 -c 'import gettext, sys
print(gettext.translation("orca", languages=[sys.argv[1]], fallback=True).gettext("blank"))' "$language" 2>/dev/null ||
  echo blank)"
# Whether Orca said, since line $1, an utterance that is the word for an empty line alone.
said_blank() {
  local said
  said="$(said_since "$1" | sed -e 's/^ *//' -e 's/\.$//')"
  [[ $'\n'"$said"$'\n' == *$'\n'"$blank"$'\n'* ]]
}
# The line of Orca's debug file where it took the last press of the key $2 since line $1 (or $1 when none).
key_line() {
  local found
  found="$(tail -n +"$(($1 + 1))" "$debug" | grep -a -n "PROCESS ATSPI_KEY_PRESSED_EVENT: '$2'" | tail -n 1 | cut -d: -f1)"
  echo $(($1 + ${found:-0}))
}
# A window of another program opened over the viewer and closed, which makes the viewer active again: "xmessage",
# which Orca does not follow (it has no accessibility), closed by the program as a window that goes by itself, with no
# key: a key in it would have Orca drop its focus; or "gtk", a window Orca follows, closed by Return on its button.
# Then the keys $3... (if any), $2 ms apart, once the viewer is active again.
other_window() {
  local kind="$1" delay="$2" other from
  shift 2
  from="$(lines)"
  if [ "$kind" = xmessage ]; then
    xmessage -center -default okay 'other window' 2>/dev/null &
  else
    /usr/bin/python3 -c '
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
window = Gtk.Window(title="other window")
button = Gtk.Button(label="okay")
button.connect("clicked", Gtk.main_quit)
window.add(button)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
' &
  fi
  other=$!
  pids+=("$other")
  if ! wait_for 100 sh -c 'name="$(xdotool getactivewindow getwindowname)" && [ "${name#Vistrel}" = "$name" ]'; then
    echo "   the other window did not become active"
  fi
  if [ "$kind" = xmessage ]; then
    # Orca takes in the viewer's window losing the keyboard: with no key in the last second it keeps its focus.
    wait_for 200 sh -c 'tail -n +'"$((from + 1))"' "$0" | grep -a -q "learing state"' "$debug" ||
      echo "   Orca did not take in the viewer's window losing the keyboard"
    kill "$other" 2>/dev/null || true
  else
    expect="other window" settle_since "$from" 0 >/dev/null || true
    xdotool key Return
  fi
  wait_for 50 sh -c '! kill -0 '"$other"' 2>/dev/null' || kill "$other" 2>/dev/null || true
  wait "$other" 2>/dev/null || true
  wait_for 100 sh -c 'name="$(xdotool getactivewindow getwindowname)" && [ "${name#Vistrel}" != "$name" ]' ||
    echo "   the viewer did not become active again"
  [ "$#" -eq 0 ] || xdotool key --delay "$delay" "$@"
}
# The ways the keyboard comes back into the log, each played $rounds times, $1 ms between keys. Before each, 1 in the
# log makes "Key 1 pressed" the newest line and Ctrl+Home (or Ctrl+End, every other round) puts the caret elsewhere.
# Prints what Orca said after the last key that should bring the newest line, and a tally per way: the rounds in
# which Orca said the newest line, and those in which it said "blank".
declare -A heard_line heard_blank
routes=()
log_route() {
  local delay="$1" name="$2" last="$3" round from after
  shift 3
  routes+=("$name, $delay ms")
  for ((round = 1; round <= rounds; round++)); do
    step "1 (a key the window logs)" 1 >/dev/null
    if ((round % 2)); then step "ctrl+Home" ctrl+Home >/dev/null; else step "ctrl+End" ctrl+End >/dev/null; fi
    from="$(lines)"
    case "$1" in
      xmessage | gtk) other_window "$@" ;;
      *) xdotool key --delay "$delay" "$@" ;;
    esac
    # A window Orca follows: until the viewer's window is named again.
    if [ "$1" = gtk ]; then expect="$viewer_name" settle_since "$from" 2; else settle_since "$from" 2; fi
    after="$from"
    [ -z "$last" ] || after="$(key_line "$from" "$last")"
    echo "-- $name, $delay ms apart, round $round [$*]"
    said_since "$from"
    if said_has "$after" "Key 1 pressed"; then
      heard_line["$name, $delay ms"]=$((${heard_line["$name, $delay ms"]:-0} + 1))
    fi
    if said_blank "$after"; then
      heard_blank["$name, $delay ms"]=$((${heard_blank["$name, $delay ms"]:-0} + 1))
    fi
  done
}
log_routes() {
  local delay="$1" name
  log_route "$delay" "Tab out, Shift+Tab back" "" Tab shift+Tab
  log_route "$delay" "Shift+Tab out, Tab back" "" shift+Tab Tab
  log_route "$delay" "back by Shift+Tab, then Ctrl+End" End Tab shift+Tab ctrl+End
  log_route "$delay" "back by Shift+Tab, then Page Down" Page_Down Tab shift+Tab Next
  log_route "$delay" "Ctrl+End, Ctrl+End" End ctrl+End ctrl+End
  log_route "$delay" "a window Orca does not follow" "" xmessage "$delay"
  log_route "$delay" "a window Orca does not follow, then Ctrl+End" End xmessage "$delay" ctrl+End
  log_route "$delay" "a window Orca follows" "" gtk "$delay"
}
log_tally() {
  local name
  echo "== The newest line and \"$blank\" said, of $rounds rounds each"
  for name in "${routes[@]}"; do
    printf '   %-62s line %d, %s %d\n' "$name:" "${heard_line[$name]:-0}" "$blank" "${heard_blank[$name]:-0}"
  done
}

echo "== Orca $(orca --version 2>/dev/null | head -n 1) and the viewer in '$language'"
first="$(translated "RCS Value for Xun App")"
save_name="$(translated "Save to file")"
open_name="$(translated "Open file")"
save_title="$(translated "Save logged data as file")"
open_title="$(translated "Open logged data file")"
silent="$(translated "The controller does not answer: waiting for it (STOP ends the acquisition)")"
answering="$(translated "The controller answers again")"
log_name="$(translated "Actions log")"
viewer_name="Vistrel Tool"

if [ -n "$only_log" ]; then
  start_viewer
  echo "== The log shown"
  tab_to "Show Log" || true
  step "Return" Return
  tab_to "Actions log" || true
  echo "== The ways back into the log"
  log_routes 30
  log_routes 400
  log_tally
  exit 0
fi

if [ -n "$only_keys" ]; then
  start_viewer
  echo "== The log shown"
  tab_to "Show Log" || true
  step "Return" Return
  tab_to "Actions log" || true
  echo "== A fast typist back into the log after Start, Return and Escape in the log, the arrow keys on the views"
  keys_in_the_log
  tab_to "Cancel" && step "Return on Cancel" Return
  echo "== The viewer's result lines"
  wait_for 100 test -s "$work/viewer/result.txt" || true
  sed -e 's/^/    /' "$work/viewer/result.txt"
  exit 0
fi

if [ -n "$trials" ]; then
  # Each trial in a viewer of its own, so that one whose focus was lost leaves nothing to the next. The file of the
  # trials is saved once first, under a new name.
  name="trial-$language"
  file="$work/viewer/$name.rcs"
  start_viewer
  echo "== The file of the trials, saved under a new name"
  tab_to "Save to file" >/dev/null || true
  to_save="$stops"
  save_as "$name" new || true
  end_viewer
  [ -f "$file" ] || { echo "the file of the trials was not saved" >&2; exit 1; }
  opens_back=0
  saves_back=0
  for trial in $(seq "$trials"); do
    start_viewer
    echo "== Open, trial $trial"
    # "Open file" follows "Save to file".
    skip="$to_save" tab_to "Open file" >/dev/null || true
    if open_file "$name.rcs"; then opens_back=$((opens_back + 1)); fi
    step "Tab" Tab
    end_viewer

    start_viewer
    echo "== Save over the file, answered Yes, trial $trial"
    skip=$((to_save - 1)) tab_to "Save to file" >/dev/null || true
    before="$(stat -c %y "$file")"
    if save_as "$name" over; then saves_back=$((saves_back + 1)); fi
    [ "$(stat -c %y "$file")" != "$before" ] || echo "   the file was not replaced"
    step "Tab" Tab
    end_viewer
  done
  echo "== The focus came back after Open in $opens_back of $trials trials, after a save over the file in" \
    "$saves_back of $trials"
  exit 0
fi

start_viewer
echo "== 1. The Tab cycle from where the window puts the focus, one stop a line, until it comes back there"
echo "   the window opened: $(said_on_one_line "$opened")"
for stop in $(seq 30); do
  before="$(lines)"
  xdotool key Tab
  want=2 quiet=0.5 settle_since "$before" 0
  now="$(said_on_one_line "$before")"
  echo "   stop $stop: $now"
  if [[ "$now" == *"$first"* ]]; then break; fi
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

# The controller silent (the simulator stopped) until the viewer says that it does not answer, then answering again
# until the viewer says so; prints what Orca said meanwhile.
silent_for_a_while() {
  local from
  from="$(lines)"
  kill -STOP "$simulator"
  expect="$silent" settle_since "$from" 3 || true
  kill -CONT "$simulator"
  expect="$answering" settle_since "$from" 0 || true
  echo "-- the controller silent for a while, then answering again"
  said_since "$from"
}

echo "== 6. A line arriving in the log with the focus there, after each key that moves the caret, and after none"
if tab_to "START acquiring"; then
  step "Return" Return
  tab_to "Actions log" || true
  # Each last key with the caret at the end of the text, where a line comes in, but Home and Ctrl+Home; then no key.
  for keys in ctrl+End "ctrl+End End" "ctrl+End Up" "ctrl+End Up Down" "ctrl+End Home" ctrl+Home ""; do
    if [ -n "$keys" ]; then
      # shellcheck disable=SC2086 # one key a word
      step "$keys" $keys
    else
      echo "-- no key"
    fi
    silent_for_a_while
  done
  step "ctrl+End, then 1 (a key the window logs)" ctrl+End 1
  tab_to "STOP acquiring" && step "Return" Return
fi

echo "== 6a. A fast typist back into the log after Start, Return and Escape in the log, the arrow keys on the views"
tab_to "Actions log" && keys_in_the_log

echo "== 7. Flat review from the threshold slider"
tab_to "RCS Value for Xun App" || true
step "current line (KP 8)" KP_Up
for _ in $(seq 12); do step "next line (KP 9)" KP_Prior; done
for _ in $(seq 24); do step "previous line (KP 7)" KP_Home; done
step "leave flat review (KP -)" KP_Subtract

# A dialog after which the focus did not come back ends the section: Return would then confirm the whole window.
echo "== 8. A save under a new name, a save over that file answered Yes, an open of it, an open by its name" \
  "without .rcs and a save over it answered No, the names typed"
name="by-ear-$language"
if tab_to "Save to file" && save_as "$name" new && save_as "$name" over && tab_to "Open file" &&
  open_file "$name.rcs" && open_file "$name" && tab_to "Save to file" shift+Tab && save_as "$name" kept; then
  step "Tab" Tab
else
  step "Tab" Tab
fi

step "Escape (cancel)" Escape
echo "== The viewer's result lines"
wait_for 100 test -s "$work/viewer/result.txt" || true
sed -e 's/^/    /' "$work/viewer/result.txt"
