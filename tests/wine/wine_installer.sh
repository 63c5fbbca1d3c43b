#!/usr/bin/env bash
# The Windows installer under Wine, end to end: a silent install into a fresh prefix puts the
# program into the user's local programs folder with its Start-menu entry and uninstall entry
# (no desktop shortcut unless asked); the installed zorbel-tools.exe shows the shell maximised
# on the test display (Xvfb with openbox), a Snip capture through the real GDI path saves the
# screen's pixels and puts them on the clipboard, and "Cerrar" ends it with code 0; while it
# runs, the installer and the uninstaller refuse with code 2 and change nothing. The
# uninstaller leaves nothing of its own behind and keeps the settings and the captures. A second
# install into a chosen folder that holds a file of the user's, with the desktop shortcut,
# installed twice over itself: the uninstaller removes its files and the shortcut, and keeps the
# user's file; an install into it that cannot write a file stops with code 2 and can be
# uninstalled. The portable zip beside the installer, if any, holds the installed files.
# Screenshots of the home screen, the Compress screen, the capture overlay and the editor stay
# in BUILD_DIR/wine_installer.
# Usage: wine_installer.sh SOURCE_DIR BUILD_DIR INSTALLER
# Exits 77 (skipped) when INSTALLER is not given or does not exist.
set -euo pipefail

installer=${3:-}
if [[ -z $installer || ! -f $installer ]]; then
  echo "skipped: no Windows installer${installer:+ at $installer}" \
    "(scripts/package --windows makes it)"
  exit 77
fi
installer=$(cd "$(dirname "$installer")" && pwd)/$(basename "$installer")
[[ $(basename "$installer") =~ ^ZorbelTools-([0-9]+\.[0-9]+\.[0-9]+)-setup\.exe$ ]] ||
  { echo "FAIL: unexpected installer name $(basename "$installer")" >&2; exit 1; }
version=${BASH_REMATCH[1]}
set -- "${@:1:2}"

# shellcheck source=tests/wine/wine_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_lib.sh" wine_installer openbox xdotool xwininfo \
  xprop import convert compare display xclip python3 -- "$@"

readonly uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZorbelTools'
readonly settings_key='HKCU\Software\zorbel-tools\zorbel-tools'
readonly title_bar_height=38 button_width=48

pid=
helper_pids=()
wine_test_cleanup() {
  local p
  for p in "$pid" "${helper_pids[@]}"; do
    if [[ -n $p ]]; then kill "$p" 2>/dev/null || true; fi
  done
}

# The user's folders of the prefix are links into HOME: a private one keeps the real home clean.
export HOME=$work/home
rm -rf "$HOME" "$work"/*.png
mkdir -p "$HOME"
start_wine_display 1920x1080x24
openbox --sm-disable >/dev/null 2>&1 &
helper_pids+=($!)
for _ in $(seq 1 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
fresh_wine_prefix

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Every time limit here is multiplied by ZORBEL_TIME_SCALE.
time_scale=${ZORBEL_TIME_SCALE:-1}
# poll TIMEOUT_MS COMMAND...: retries COMMAND until it succeeds; fails at once when the program
# has ended meanwhile, so that a crash is reported as one.
poll() {
  local deadline=$(($(now_ms) + $1 * time_scale)) rc=0
  shift
  until "$@"; do
    if [[ -n $pid ]] && ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" || rc=$?
      pid=
      fail "the program ended unexpectedly with code $rc"
    fi
    (($(now_ms) < deadline)) || return 1
    sleep 0.1
  done
}
# A Windows path of the prefix as a path here (drive C only).
unix_path() {
  local p=${1//\\//}
  echo "$WINEPREFIX/drive_c${p#[Cc]:}"
}
win_env() { "$wine" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
reg_value() { # KEY NAME: the value's data, or fails
  "$wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    awk -v n="$2" '$1 == n { sub(/^[ \t]*[^ \t]+[ \t]+[^ \t]+[ \t]+/, ""); print; found = 1 }
      END { exit !found }'
}
key_exists() { "$wine" reg query "$1" >/dev/null 2>&1; }
# Runs the installer or the uninstaller and waits for every process of the prefix: the
# uninstaller goes on from a copy of itself in the temporary folder.
run_setup() {
  "$wine" "$@" || fail "'$(basename "$1") ${*:2}' exited with code $?"
  "$wineserver" -w
}

profile=$(win_env USERPROFILE)
[[ $profile =~ ^C:\\ ]] || fail "the prefix gives no user profile: '$profile'"
programs=$(unix_path "$(win_env APPDATA)")/Microsoft/Windows/Start\ Menu/Programs
desktop=$(unix_path "$profile")/Desktop
default_dir=$profile'\AppData\Local\Programs\Zorbel Tools'
install_dir=$(unix_path "$default_dir")
expected_files=(zorbel-tools.exe uninstall.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll
  Qt6Network.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll tls/qschannelbackend.dll)

# 1. The silent install.
run_setup "$installer" /S
for f in "${expected_files[@]}"; do
  [[ -f $install_dir/$f ]] || fail "the install folder $default_dir lacks $f"
done
[[ ! -e $install_dir/zorbel-bench.exe ]] || fail "the benchmark harness was installed"
[[ -f "$programs/Zorbel Tools.lnk" ]] || fail "no Start-menu entry in $programs"
[[ ! -e "$desktop/Zorbel Tools.lnk" ]] || fail "a silent install made a desktop shortcut"
[[ $(reg_value "$uninstall_key" DisplayVersion) == "$version" ]] ||
  fail "the uninstall entry's version is not $version"
[[ $(reg_value "$uninstall_key" UninstallString) == "\"$default_dir\\uninstall.exe\"" ]] ||
  fail "the uninstall entry does not name $default_dir\\uninstall.exe"
echo "ok: installed silently into $default_dir with its Start-menu and uninstall entries"

# The portable zip beside the installer, when there is one, holds the same program: one folder
# with exactly the installed files (the uninstaller aside), byte for byte.
zip=${installer%-setup.exe}-windows-x64.zip
if [[ -f $zip ]]; then
  same_files='
import os, sys, zipfile
archive, installed, top = sys.argv[1:]
with zipfile.ZipFile(archive) as z:
    names = z.namelist()
    assert all(n.startswith(top) for n in names), "entries outside " + top
    files = {n[len(top):] for n in names if not n.endswith("/")}
    here = {os.path.relpath(os.path.join(d, f), installed).replace(os.sep, "/")
            for d, _, fs in os.walk(installed) for f in fs} - {"uninstall.exe"}
    assert files == here, f"zip only {sorted(files - here)}, installed only {sorted(here - files)}"
    for f in files:
        with open(os.path.join(installed, f), "rb") as installed_file:
            assert z.read(top + f) == installed_file.read(), f + " differs"
'
  verdict=$(python3 -c "$same_files" "$zip" "$install_dir" "ZorbelTools-$version/" 2>&1) ||
    fail "$(basename "$zip") is not the installed program: ${verdict##*$'\n'}"
  echo "ok: $(basename "$zip") holds the installed program byte for byte"
fi

# 2. A window with a known pattern under the program: the oracle of the capture.
convert -size 251x241 xc: -channel R -fx 'i/250' -channel G -fx 'j/240' \
  -channel B -fx '((i*7+j*3)%239)/238' +channel -write mpr:tile +delete \
  -size 640x420 tile:mpr:tile "$work/pattern.bmp" || fail "could not draw the pattern"
display -title zorbel-pattern -geometry +600+300 "$work/pattern.bmp" &
helper_pids+=($!)
pattern_window() {
  pattern_win=$(xdotool search --onlyvisible --name '^zorbel-pattern$' 2>/dev/null | head -n 1)
  [[ -n $pattern_win ]]
}
poll 10000 pattern_window || fail "the pattern window did not appear"
sleep 0.5
read -r px py _ _ < <(xwininfo -id "$pattern_win" | awk '/Absolute upper-left X:/ {x = $4}
  /Absolute upper-left Y:/ {y = $4} END {print x, y}')
sel=($((px + 37)) $((py + 29)) $((px + 37 + 311)) $((py + 29 + 203)))
crop="311x203+${sel[0]}+${sel[1]}"
import -window root -crop "$crop" +repage "$work/expected.png"

# 3. The installed program, started as the Start-menu entry would.
xdotool mousemove 960 540
"$wine" "$default_dir\\zorbel-tools.exe" >"$work/program.log" 2>&1 &
pid=$!
snap() { import -window root "$work/snap.miff"; }
pixel() { convert "$work/snap.miff" -crop "1x1+$1+$2" -depth 8 -format '%[pixel:p{0,0}]' info:; }
find_window() {
  local id
  win=
  for id in $(xdotool search --onlyvisible --name '^Zorbel Tools$' 2>/dev/null); do
    [[ $(xwininfo -id "$id" 2>/dev/null | awk '/Width:/ {w = $2} /Height:/ {h = $2}
      END {print w "x" h}') == 1920x1080 ]] && win=$id
  done
  [[ -n $win ]]
}
poll 30000 find_window || fail "no maximised 'Zorbel Tools' window within 30 s"
close_is_red() {
  xdotool mousemove $((1920 - button_width + 6 + RANDOM % 2)) 6
  sleep 0.1
  snap
  [[ $(pixel $((1920 - button_width + 6)) 6) == "srgb(232,17,35)" ]]
}
poll 15000 close_is_red || fail "hovering 'Cerrar' never painted it red: the shell is not shown"
xdotool mousemove 960 5
# The sidebar's selected entry ("Inicio") carries the accent bar at its left edge.
accent_shown() {
  snap
  [[ $(pixel 34 229) == "srgb(77,184,255)" ]]
}
poll 3000 accent_shown || fail "the sidebar shows no selected entry: $(pixel 34 229) at 34,229"
cp "$work/snap.miff" "$work/home.miff"
convert "$work/home.miff" "$work/home.png"
echo "ok: the installed program shows the shell maximised ('Cerrar' red on hover," \
  "'Inicio' selected)"

# While the program runs its files are locked: the installer and the uninstaller each refuse
# with exit code 2 and change nothing (the uninstaller run in place, so its own code is seen).
listing() { (cd "$install_dir" && find . -type f -printf '%p %s %T@\n' | sort); }
before=$(listing)
rc=0
"$wine" "$installer" /S || rc=$?
((rc == 2)) || fail "installing over the running program exited with code $rc, not 2"
printf '@"%s\\uninstall.exe" /S _?=%s\r\n@exit /b %%errorlevel%%\r\n' "$default_dir" \
  "$default_dir" >"$work/uninstall.bat"
rc=0
"$wine" cmd /c "Z:${work//\//\\}\\uninstall.bat" || rc=$?
((rc == 2)) || fail "uninstalling the running program exited with code $rc, not 2"
[[ $(listing) == "$before" ]] ||
  fail "the installer or the uninstaller changed the running program's files"
echo "ok: the installer and the uninstaller refuse (code 2) while the program runs," \
  "changing nothing"

# 4. The Compress screen, then the Snip screen and a capture.
click() {
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool click 1
  xdotool mousemove 960 5
}
entry_selected() { # Y: the accent bar at that sidebar entry
  snap
  [[ $(pixel 34 "$1") == "srgb(77,184,255)" ]]
}
readonly compress_y=379 snip_y=279
click 100 "$compress_y"
poll 5000 entry_selected "$compress_y" || fail "clicking 'Compress' did not select it"
sleep 1
import -window root "$work/compress.png"
click 100 "$snip_y"
poll 5000 entry_selected "$snip_y" || fail "clicking 'Snip' did not select it"
new_capture_button() {
  snap
  [[ $(pixel 310 975) == "srgb(30,107,255)" ]]
}
poll 5000 new_capture_button || fail "the Snip screen's 'Nueva captura' button never showed"
click 382 975
xdotool mousemove "${sel[0]}" "${sel[1]}"
on_top() {
  find_window && xprop -id "$win" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_ABOVE
}
poll 5000 on_top || fail "the capture overlay never came on top"
sleep 0.8
import -window root "$work/overlay.png"
# The frozen desktop shows under the veil: the pattern's region, darker than it is.
mean() {
  convert "$1" -crop "${2:-+0+0}" +repage -colorspace gray -format '%[fx:int(1000*mean)]' info:
}
shown=$(mean "$work/overlay.png" "$crop") real=$(mean "$work/expected.png")
((shown < real * 95 / 100 && shown > real / 2)) ||
  fail "the overlay does not show the desktop under a veil (brightness $shown, the screen's $real)"
echo "ok: the capture overlay covers the screen on top, the frozen desktop under its veil"
xdotool mousemove $((sel[2] - 1)) $((sel[3] - 1)) mousedown 1
sleep 0.1
for step in 1 2 3 4 5 6 7 8; do
  xdotool mousemove $((sel[2] - 1 + (sel[0] - sel[2] + 1) * step / 8)) \
    $((sel[3] - 1 + (sel[1] - sel[3] + 1) * step / 8))
  sleep 0.03
done
sleep 0.2
xdotool mouseup 1
snip_dir=$(unix_path "$profile")/Pictures/ZorbelTools/Snip
saved_file() {
  file=$(find "$snip_dir/" -name 'captura_*.png' 2>/dev/null | head -n 1)
  [[ -n $file ]] && identify "$file" >/dev/null 2>&1
}
poll 10000 saved_file || fail "no captura_*.png appeared in $snip_dir"
diff=$(compare -metric AE -alpha off "$file" "$work/expected.png" null: 2>&1) || true
[[ $diff == 0 ]] || fail "the saved PNG differs from the screen in $diff pixels" \
  "($(identify -format '%wx%h' "$file"), expected $crop)"
echo "ok: $(basename "$file") equals the selected region of the screen ($crop)"
# The clipboard's device-independent bitmap, as Wine offers it to X programs (image/bmp only).
xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx image/bmp ||
  fail "the clipboard offers no image/bmp"
xclip -selection clipboard -t image/bmp -o >"$work/clipboard.bmp" ||
  fail "reading the clipboard failed"
diff=$(compare -metric AE -alpha off "$work/clipboard.bmp" "$work/expected.png" null: 2>&1) || true
[[ $diff == 0 ]] || fail "the clipboard image differs from the screen in $diff pixels"
echo "ok: the clipboard holds the same image"
sleep 1
import -window root "$work/editor.png"

# 5. "Cerrar" ends the program with code 0.
click $((1920 - button_width / 2)) $((title_bar_height / 2))
deadline=$(($(now_ms) + 10000 * time_scale))
while kill -0 "$pid" 2>/dev/null; do
  (($(now_ms) < deadline)) || fail "the program was still running $((10 * time_scale)) s after clicking 'Cerrar'"
  sleep 0.1
done
rc=0
wait "$pid" || rc=$?
pid=
((rc == 0)) || fail "the program exited with code $rc after clicking 'Cerrar'"
echo "ok: 'Cerrar' ended the program with code 0"

# 6. The uninstaller removes its files, folder, shortcut and entry; settings and captures stay.
"$wine" reg add "$settings_key" /v snip_output_folder /d "$profile\\Capturas" /f >/dev/null 2>&1 ||
  fail "could not store a setting"
run_setup "$default_dir\\uninstall.exe" /S
[[ ! -e $install_dir ]] ||
  fail "the uninstaller left $(find "$install_dir" | sed "s|^$install_dir|.|" | tr '\n' ' ')"
[[ ! -e "$programs/Zorbel Tools.lnk" ]] || fail "the uninstaller left the Start-menu entry"
! key_exists "$uninstall_key" || fail "the uninstaller left its uninstall entry"
[[ $(reg_value "$settings_key" snip_output_folder) == "$profile\\Capturas" ]] ||
  fail "the uninstaller removed the settings"
[[ -f $file ]] || fail "the uninstaller removed the capture $file"
echo "ok: the uninstaller removed the program, its folder, the Start-menu and uninstall entries," \
  "and kept the settings and the capture"

# 7. Into a chosen folder holding a file of the user's, with the desktop shortcut, twice (the
# second install replaces the first); the uninstaller keeps the user's file and its folder.
custom_dir='C:\apps\ZorbelTools'
custom=$(unix_path "$custom_dir")
mkdir -p "$custom"
echo "mis notas" >"$custom/notas.txt"
only_user_file() {
  left=$(cd "$custom" && find . -mindepth 1 | sort | tr '\n' ' ')
  [[ $left == "./notas.txt " ]]
}
# A program file that cannot be written (a folder in its place) stops the install with code 2,
# and the uninstaller it already wrote removes what was written.
mkdir "$custom/Qt6Widgets.dll"
rc=0
"$wine" "$installer" /S "/D=$custom_dir" || rc=$?
"$wineserver" -w
((rc == 2)) || fail "an install that cannot write a file exited with code $rc, not 2"
[[ -f $custom/uninstall.exe ]] || fail "the stopped install left no uninstaller"
run_setup "$custom_dir\\uninstall.exe" /S
rmdir "$custom/Qt6Widgets.dll"
only_user_file || fail "after the stopped install and its uninstall, $custom_dir holds: $left"
echo "ok: an install that cannot write a file stops with code 2 and its uninstaller cleans up"
for round in 1 2; do
  run_setup "$installer" /S /DESKTOPSHORTCUT "/D=$custom_dir"
  for f in "${expected_files[@]}"; do
    [[ -f $custom/$f ]] || fail "install $round into $custom_dir lacks $f"
  done
  [[ -f "$desktop/Zorbel Tools.lnk" ]] ||
    fail "install $round with /DESKTOPSHORTCUT made no desktop shortcut"
done
[[ $(reg_value "$uninstall_key" InstallLocation) == "$custom_dir" ]] ||
  fail "the uninstall entry does not name $custom_dir"
run_setup "$custom_dir\\uninstall.exe" /S
only_user_file || fail "after uninstalling, $custom_dir holds: $left"
[[ $(cat "$custom/notas.txt") == "mis notas" ]] || fail "the user's file was changed"
[[ ! -e "$desktop/Zorbel Tools.lnk" ]] || fail "the uninstaller left the desktop shortcut"
echo "ok: installed twice into $custom_dir with the desktop shortcut; the uninstaller" \
  "removed both and kept the user's file"
