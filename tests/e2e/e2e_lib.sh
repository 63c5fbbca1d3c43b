# shellcheck shell=bash
# shellcheck disable=SC2154 # e2e_name and e2e_tools are set by the sourcing script
# Shared set-up of the end-to-end scripts, sourced after `set -euo pipefail` with the script's
# own arguments. Before sourcing, the script sets:
#   e2e_name      names the work folder and the failure screenshot
#   e2e_tools     the command-line tools it needs (an array)
#   poll_interval seconds between two tries of `poll` (optional, default 0.05)
# It then has: $program, $artifacts, $work, $pid (the program, once started), $win, $dragging,
# helper_pids (further processes to stop at the end), fail, now_ms, poll, geometry_of,
# find_window, geometry and snap; and a display ($DISPLAY, or a private Xvfb + openbox one).

if [[ $# -ne 2 ]]; then
  echo "usage: $0 PROGRAM ARTIFACTS_DIR" >&2
  exit 2
fi
program=$1
artifacts=$2
e2e_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

if [[ ! -x $program ]]; then
  echo "FAIL: program '$program' does not exist or is not executable" >&2
  exit 2
fi
# shellcheck source=scripts/lib/commands.sh
source "$e2e_here/../../scripts/lib/commands.sh"
require_commands "${e2e_tools[@]}" || exit 2
mkdir -p "$artifacts"

work=$(mktemp -d "/tmp/zorbel-$e2e_name-e2e.XXXXXX")
own_display=
pid=
helper_pids=()
dragging=
win=

cleanup() {
  local status=$? p
  trap - EXIT
  [[ -n $dragging ]] && { xdotool mouseup 1 2>/dev/null || true; }
  for p in "$pid" "${helper_pids[@]}"; do
    if [[ -n $p ]] && kill -0 "$p" 2>/dev/null; then
      kill "$p" 2>/dev/null || true
      wait "$p" 2>/dev/null || true
    fi
  done
  [[ -n $own_display ]] && { stop_xserver || true; }
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  import -window root "$artifacts/${e2e_name}_failure.png" 2>/dev/null &&
    echo "screen at failure: $artifacts/${e2e_name}_failure.png" >&2
  if grep -qE 'Sanitizer|runtime error:' "$work/program.log" 2>/dev/null; then
    # A sanitizer's report is longer than the usual tail: shown whole from its first line.
    echo "--- program output from the sanitizer's report ---" >&2
    sed -n -E '/Sanitizer|runtime error:/,$p' "$work/program.log" | head -n 300 >&2
  elif [[ -s $work/program.log ]]; then
    echo "--- program output (last 20 lines) ---" >&2
    tail -n 20 "$work/program.log" >&2
  fi
  exit 1
}

if [[ -z ${DISPLAY:-} ]]; then
  # shellcheck source=scripts/lib/xserver.sh
  source "$e2e_here/../../scripts/lib/xserver.sh"
  own_display=1
  start_xserver 1920x1080 || fail "could not start a private X display"
fi
xwininfo -root >/dev/null 2>&1 || fail "cannot reach X display '$DISPLAY'"

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Every time limit below is multiplied by ZORBEL_TIME_SCALE (set for the slower sanitizer builds).
time_scale=${ZORBEL_TIME_SCALE:-1}

# Succeeds once the process is gone or a zombie waiting to be reaped.
program_ended() {
  local state
  state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null) || return 0
  [[ $state == Z ]]
}

# After "Cerrar" was clicked: waits up to 5 s (scaled) for the program ($pid) to end, reaps it
# and fails unless it exited with code 0.
expect_clean_exit() {
  local limit=$((5000 * time_scale)) rc=0
  local deadline=$(($(now_ms) + limit))
  until program_ended; do
    (($(now_ms) < deadline)) || fail "the program was still running $((limit / 1000)) s after clicking 'Cerrar'"
    sleep 0.05
  done
  wait "$pid" || rc=$?
  pid=
  ((rc == 0)) || fail "the program exited with code $rc after clicking 'Cerrar'"
}

# poll TIMEOUT_MS COMMAND...: runs COMMAND every poll_interval seconds until it succeeds; fails
# on timeout (TIMEOUT_MS scaled) or when the program has died meanwhile (so a crash is reported
# as one, not as a timeout).
poll() {
  local deadline=$(($(now_ms) + $1 * time_scale))
  shift
  while true; do
    "$@" && return 0
    if [[ -n $pid ]] && program_ended; then
      local rc=0
      wait "$pid" || rc=$?
      pid=
      fail "the program exited unexpectedly with code $rc"
    fi
    (($(now_ms) < deadline)) || return 1
    sleep "${poll_interval:-0.05}"
  done
}

# Prints "X Y WIDTH HEIGHT" of a window in root coordinates.
geometry_of() {
  xwininfo -id "$1" 2>/dev/null | awk '
    /Absolute upper-left X:/ {x = $4} /Absolute upper-left Y:/ {y = $4}
    /Width:/ {w = $2} /Height:/ {h = $2}
    END {if (w == "") exit 1; print x, y, w, h}'
}

# The program's top-level window: the largest visible one with its title (Qt also creates
# a 1x1 helper window with the same name).
find_window() {
  local id best='' best_area=0 w h
  for id in $(xdotool search --onlyvisible --name '^Zorbel Tools$' 2>/dev/null); do
    read -r _ _ w h < <(geometry_of "$id") || continue
    if ((w * h > best_area)); then
      best=$id
      best_area=$((w * h))
    fi
  done
  [[ -n $best ]] && win=$best
}
geometry() { geometry_of "$win"; }

# Succeeds while the program's window covers the whole screen ($root_w × $root_h, set by the
# script) on top of the others, as it does during a capture. The window is looked up again
# each time.
covering() {
  local g
  find_window || return 1
  read -r -a g < <(geometry) || return 1
  [[ "${g[*]}" == "0 0 $root_w $root_h" ]] || return 1
  xprop -id "$win" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_ABOVE
}

# Grabs the whole screen once so that several pixels are read from the same moment.
snap() { import -window root "$work/snap.miff"; }

# Starts the program in the background with a private home under $work (so the user's settings
# stay untouched; its Snip folder is then `snip_folder`) and the pointer at the screen's centre
# (a neutral position makes the choice of display deterministic). Sets `pid`.
start_program() {
  mkdir -p "$work/home/.config" "$work/runtime"
  chmod 0700 "$work/runtime"
  snip_folder=$work/home/Pictures/ZorbelTools/Snip
  xdotool mousemove $((root_w / 2)) $((root_h / 2))
  HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
    XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work/runtime} \
    QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
  pid=$!
}

# Starts the program (start_program) and waits until its window shows the shell: the sidebar's
# selected entry with its accent bar. Sets `win`.
start_program_to_shell() {
  start_program
  poll 10000 find_window || fail "no visible 'Zorbel Tools' window within 10 s"
  shell_shown() {
    snap
    local g
    read -r -a g < <(geometry) || return 1
    colour_box "3x$((g[3] - 150))+$((g[0] + 34))+$((g[1] + 150))" "#4DB8FF" && ((box[1] >= 18))
  }
  poll 10000 shell_shown || fail "the shell never replaced the splash"
}

# Waits up to MS milliseconds for the shell to replace the splash in window `win`: hovering
# "Cerrar" (the title bar's last button, BUTTON_WIDTH wide) paints it red; then moves the pointer
# away. Leaves the window's geometry ("X Y WIDTH HEIGHT") in the array `g`.
wait_for_shell() {
  local ms=$1 close_width=$2
  read -r -a g < <(geometry)
  close_probe=($((g[0] + g[2] - close_width + 6)) $((g[1] + 6)))
  close_is_red() {
    xdotool mousemove $((close_probe[0] + RANDOM % 2)) "${close_probe[1]}"
    sleep 0.1
    snap
    local c
    c=$(convert "$work/snap.miff" -crop "1x1+${close_probe[0]}+${close_probe[1]}" -depth 8 \
      -format '%[pixel:p{0,0}]' info:)
    [[ $c == "srgb(232,17,35)" ]]
  }
  poll "$ms" close_is_red || fail "the shell never replaced the splash"
  xdotool mousemove $((root_w / 2)) $((root_h / 2))
}

# Sets `box` to the bounding box "W H X Y" of the pixels of one colour (within 2 %) in a part
# (GEOMETRY) of the last snap; fails when there are none.
colour_box() {
  local found
  found=$(convert "$work/snap.miff" -crop "$1" +repage -alpha off -fuzz 2% -fill white \
    -opaque "$2" -fuzz 0 -fill black +opaque white -format '%@' info: 2>/dev/null) || return 1
  [[ $found =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
  ((BASH_REMATCH[1] > 0 && BASH_REMATCH[2] > 1)) || return 1
  box=("${BASH_REMATCH[@]:1:4}")
}
