#!/usr/bin/env bash
# The Debian package, built with CPack from this build into a scratch folder: its name, its
# files (program, menu entry, icons at 48, 128 and 256 px, manual page), its control data
# (Depends names the package of every library the program needs directly and covers every
# library ldd shows through those packages' own dependencies, plus the Qt plugins), and the
# unpacked program: `--version`, then started under the X server, the shell appears and
# "Cerrar" ends it with exit code 0.
# Usage: package_e2e.sh BUILD_DIR VERSION ARTIFACTS_DIR
# Uses $DISPLAY when set; otherwise starts (and stops) a private Xvfb + openbox display.
set -euo pipefail

if [[ $# -ne 3 ]]; then
  echo "usage: $0 BUILD_DIR VERSION ARTIFACTS_DIR" >&2
  exit 2
fi
build_dir=$1
version=$2
scratch=$build_dir/package-test
rm -rf "$scratch"
mkdir -p "$scratch"

# 1. The package, from the existing build.
(cd "$build_dir" && cpack -G DEB -B "$scratch/cpack" >"$scratch/cpack.log" 2>&1) || {
  cat "$scratch/cpack.log" >&2
  echo "FAIL: cpack could not build the package" >&2
  exit 1
}
deb=$scratch/cpack/zorbel-tools_${version}_amd64.deb
[[ -f $deb ]] || {
  echo "FAIL: no $(basename "$deb") in $scratch/cpack: $(ls "$scratch/cpack")" >&2
  exit 1
}
dpkg-deb -x "$deb" "$scratch/root"
program=$scratch/root/usr/bin/zorbel-tools

e2e_name=package
e2e_tools=(dpkg-deb readelf ldd identify xdotool xwininfo import convert)
set -- "$program" "$3"
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

# 2. The files a desktop program brings.
for size in 48 128 256; do
  icon=$scratch/root/usr/share/icons/hicolor/${size}x${size}/apps/zorbel-tools.png
  [[ -f $icon ]] || fail "no ${size} px icon in the package"
  [[ $(identify -format '%wx%h' "$icon") == "${size}x${size}" ]] ||
    fail "the ${size} px icon is $(identify -format '%wx%h' "$icon")"
done
grep -qx 'Exec=zorbel-tools' "$scratch/root/usr/share/applications/zorbel-tools.desktop" ||
  fail "no menu entry starting zorbel-tools in the package"
gzip -t "$scratch/root/usr/share/man/man1/zorbel-tools.1.gz" || fail "no manual page zorbel-tools(1)"
echo "ok: $(basename "$deb") holds the program, its menu entry, icons and manual page"

# 3. Control data. Each library's file names: the path ldd shows, its final target, and both
# with and without /usr, since dpkg records some files under /lib and others under /usr/lib,
# which are one folder on Debian 12.
names_of() {
  local p real
  real=$(readlink -f "$1")
  for p in "$1" "$real"; do
    echo "$p"
    case $p in
    /usr/lib/*) echo "${p#/usr}" ;;
    /lib/*) echo "/usr$p" ;;
    esac
  done
}
[[ $(dpkg-deb -f "$deb" Package) == zorbel-tools ]] || fail "the package is not named zorbel-tools"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "the package's version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
mapfile -t named < <(tr ',|' '\n' <<<"$depends" | sed 's/(.*//; s/[[:space:]]//g' | grep -v '^$' | sort -u)
declare -A in_depends=()
for p in "${named[@]}"; do in_depends[$p]=1; done
for plugin in qt6-qpa-plugins qt6-image-formats-plugins; do
  [[ -n ${in_depends[$plugin]:-} ]] || fail "Depends does not name $plugin: $depends"
done
declare -A covered=()
while read -r p; do
  [[ $p == \<* ]] || covered[$p]=1
done < <(apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
  --no-breaks --no-replaces --no-enhances "${named[@]}" | grep -v '^ ')

# The libraries the program names itself must be in Depends; every library ldd shows must
# come from Depends or from what those packages depend on.
mapfile -t needed < <(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
mapfile -t libraries < <(ldd "$program" | awk '$2 == "=>" && $3 ~ /^\// {print $1, $3}')
declare -A owners_of=()
while IFS= read -r line; do
  [[ $line == diversion* ]] && continue
  owners_of[${line#*: }]=$(sed 's/: \/.*//' <<<"$line" | tr ',' '\n' | sed 's/^ *//; s/:.*//')
done < <(for l in "${libraries[@]}"; do names_of "${l#* }"; done | sort -u |
  xargs dpkg -S 2>/dev/null || true)
for library in "${libraries[@]}"; do
  name=${library%% *} path=${library#* }
  owners=$(for f in $(names_of "$path"); do echo "${owners_of[$f]:-}"; done | sort -u)
  [[ -n $owners ]] || fail "ldd: $path ($name) belongs to no Debian package"
  direct=
  for n in "${needed[@]}"; do
    if [[ $n == "$name" ]]; then direct=1; fi
  done
  ok=
  for p in $owners; do
    if [[ -n ${in_depends[$p]:-} || (-z $direct && -n ${covered[$p]:-}) ]]; then ok=1; fi
  done
  [[ -n $ok ]] || fail "Depends does not cover $name ($path, package $owners): $depends"
done
echo "ok: Depends covers the ${#libraries[@]} libraries ldd shows: $depends"

# 4. The unpacked program.
[[ $("$program" --version) == "Zorbel Tools $version" ]] ||
  fail "--version printed '$("$program" --version)', expected 'Zorbel Tools $version'"
echo "ok: --version prints Zorbel Tools $version"

readonly title_bar_height=38 button_width=48
mkdir -p "$work/home/.config" "$work/runtime"
chmod 0700 "$work/runtime"
HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
  XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work/runtime} \
  QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
pid=$!
poll 10000 find_window || fail "no visible 'Zorbel Tools' window within 10 s"

# The shell has replaced the splash once its title bar's "Cerrar" turns red under the pointer.
close_is_red() {
  local g rgb
  read -r -a g < <(geometry) || return 1
  xdotool mousemove $((g[0] + g[2] - button_width + 6 + RANDOM % 2)) $((g[1] + 6))
  sleep 0.1
  rgb=$(import -window root -crop "1x1+$((g[0] + g[2] - button_width + 6))+$((g[1] + 6))" \
    -depth 8 txt:- | sed -n 's/.*srgb(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3/p')
  read -r -a rgb <<<"$rgb"
  ((${#rgb[@]} == 3 && rgb[0] > 200 && rgb[1] < 50 && rgb[2] < 60))
}
poll 8000 close_is_red || fail "the shell never appeared: 'Cerrar' does not turn red on hover"
echo "ok: the unpacked program shows the shell"

read -r -a g < <(geometry) || fail "the window disappeared"
xdotool mousemove $((g[0] + g[2] - button_width / 2)) $((g[1] + title_bar_height / 2))
sleep 0.1
xdotool click 1
expect_clean_exit
echo "ok: 'Cerrar' ended the unpacked program with code 0"
