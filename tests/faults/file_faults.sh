#!/usr/bin/env bash
# Faults of the file system and of the process on the real write code, driven through
# zorbel-bench (the same engines and writer the tools use): a disk that fills up part-way, a
# read-only output folder, an output folder removed while a batch runs, a file-size limit,
# inputs that vanish or change, and the program killed mid-write. After each case: the message is Spanish, every
# file under a final name is whole and valid, no temporary file is left, the inputs are
# unchanged; and after a kill, the next run of the same operation removes what the killed one
# left. Small file systems are mounted here (tmpfs): as root directly, otherwise as root of a
# private user and mount namespace (unshare), which the kernel may refuse; only then is the
# test skipped.
set -euo pipefail
if [[ $# -ne 1 ]]; then
  echo "usage: $0 ZORBEL_BENCH" >&2
  exit 2
fi
bench=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/lib/commands.sh
source "$here/../../scripts/lib/commands.sh"
require_commands convert identify djpeg qpdf mount umount mkfifo sha256sum cmp unshare || exit 2
if [[ $(id -u) -ne 0 ]]; then
  namespace=(unshare --user --map-root-user --mount)
  if [[ -z ${ZORBEL_FAULTS_IN_NAMESPACE:-} ]] && "${namespace[@]}" true 2>/dev/null; then
    ZORBEL_FAULTS_IN_NAMESPACE=1 exec "${namespace[@]}" bash "${BASH_SOURCE[0]}" "$@"
  fi
  echo "SKIP: mounting small file systems (full disk, read-only folder) needs root or a user" \
    "namespace, and this kernel gives neither"
  exit 77
fi
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}

work=$(mktemp -d /tmp/zorbel-faults.XXXXXX)
mounts=()
background=
alive=
cleanup() {
  local status=$? m
  trap - EXIT
  [[ -n $background ]] && { kill -9 "$background" 2>/dev/null || true; }
  [[ -n $alive ]] && { kill "$alive" 2>/dev/null || true; }
  for m in "${mounts[@]}"; do umount -l "$m" 2>/dev/null || true; done
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

mount_tmpfs() { # FOLDER SIZE [MORE-OPTIONS]
  mkdir -p "$1"
  mount -t tmpfs -o "size=$2${3:+,$3}" tmpfs "$1"
  mounts+=("$1")
}

release() { # FOLDER
  umount "$1"
  mounts=("${mounts[@]/$1/}")
  rm -rf "$1"
}

# Inputs: images made here, PDFs made from them by the program itself.
mkdir -p "$work/in" "$work/big"
for i in 1 2 3 4 5 6; do
  convert -size 320x240 -seed "$i" plasma:fractal "$work/in/foto$i.png"
done
# Noise: large files, slow to write, quick to make.
for i in 1 2 3 4; do
  convert -size 1200x900 -seed "$i" xc: +noise Random "$work/big/grande$i.png"
done
make_pdf() { # NAME IMAGE...
  local name=$1 folder=$work/pdf-$1
  shift
  "$bench" pdf-images --out-dir "$folder" "$@" >/dev/null 2>&1
  mv "$folder"/*.pdf "$work/in/$name.pdf"
  rm -rf "$folder"
}
make_pdf doc6 "$work"/in/foto*.png
make_pdf doc2 "$work/in/foto1.png" "$work/in/foto2.png"
mkdir -p "$work/bigpdf"
make_pdf grande "$work"/big/grande*.png
mv "$work/in/grande.pdf" "$work/bigpdf/grande.pdf"
(cd "$work" && sha256sum in/* big/* bigpdf/*) >"$work/inputs.sha256"

# The operations, one per tool that writes: NAME|zorbel-bench arguments (OUT: output folder).
images=("$work"/in/foto*.png)
operations=(
  "compress|compress --out-dir OUT ${images[*]}"
  "split|pdf-split --out-dir OUT $work/in/doc6.pdf"
  "extract|pdf-extract --pages 1-6 --out-dir OUT $work/in/doc6.pdf"
  "merge|pdf-merge --out-dir OUT $work/in/doc6.pdf $work/in/doc2.pdf"
  "images|pdf-images --out-dir OUT ${images[*]}"
  "qr|qr --type Texto --set contentInput=hola --logo builtin --out-dir OUT"
  "snip|snip-ops --in $work/in/foto1.png --out-dir OUT rectangle:10,10,50,50"
)

# The program's arguments for an operation, with OUT replaced by the output folder.
op_args() { # "NAME|ARGS" OUT -> the array `argv`
  local args=${1#*|}
  # shellcheck disable=SC2206 # the arguments are words without spaces
  argv=(${args//OUT/$2})
}

run_op() { # "NAME|ARGS" OUT LOG -> the program's exit status
  local argv
  op_args "$1" "$2"
  "$bench" "${argv[@]}" >"$3.out" 2>"$3.err" && return 0 || return $?
}

# Every file under a final name opens and verifies; no temporary file is left unless allowed.
check_folder() { # FOLDER CASE [allow-temporary]
  local file name
  [[ -d $1 ]] || return 0
  for file in "$1"/* "$1"/.[!.]*; do
    [[ -e $file ]] || continue
    name=${file##*/}
    case $name in
      filler.bin) ;;
      .zorbel-*.tmp) [[ ${3:-} == allow-temporary ]] || fail "$2: temporary file left: $name" ;;
      *.pdf) qpdf --check "$file" >/dev/null 2>&1 || fail "$2: $name does not verify" ;;
      *.jpg) djpeg -outfile /dev/null "$file" 2>/dev/null || fail "$2: $name is not a whole JPEG" ;;
      *.png) identify -regard-warnings "$file" >/dev/null 2>&1 || fail "$2: $name is not a whole PNG" ;;
      *) fail "$2: unexpected file $name" ;;
    esac
  done
}

check_inputs() { # CASE
  (cd "$work" && sha256sum --quiet -c inputs.sha256 >/dev/null 2>&1) || fail "$1: an input changed"
}

expect_error() { # CASE LOG STATUS TEXT
  if [[ $3 -eq 0 ]]; then
    fail "$1: reported success"
  elif ! grep -qF -- "$4" "$2.err"; then
    fail "$1: expected \"$4\", got: $(head -c 300 "$2.err")"
  elif grep -qiE "unknown error|no such file|no space left|permission denied|read-only file" "$2.err"; then
    fail "$1: English system text: $(cat "$2.err")"
  fi
}

# Room for about half of what the run writes, or none at all (a small write into a full disk
# must fail too, not leave an empty file).
echo "[${SECONDS}s] == disk full"
for op in "${operations[@]}"; do
  name=${op%%|*}
  dry=$work/dry-$name
  run_op "$op" "$dry" "$work/dry-$name.log" || fail "$name: dry run failed: $(cat "$work/dry-$name.log.err")"
  need=$(du -sk "$dry" | cut -f1)
  for room in half none; do
    out=$work/full-$name
    mount_tmpfs "$out" $(((need + 256) * 1024))
    free=$(df -B1 --output=avail "$out" | tail -1)
    left=0
    [[ $room == half ]] && left=$((need * 512))
    head -c $((free - left)) /dev/zero >"$out/filler.bin" 2>/dev/null || true
    status=0
    run_op "$op" "$out" "$work/full-$name.log" || status=$?
    expect_error "$name (disk full, room: $room)" "$work/full-$name.log" $status \
      "No queda espacio en el disco"
    check_folder "$out" "$name (disk full, room: $room)"
    # A split puts its pages in place only once all are ready: none is left, and it says so.
    if [[ $name == split ]]; then
      compgen -G "$out/*.pdf" >/dev/null && fail "split (disk full, room: $room): pages left: $(ls "$out")"
      [[ $room == none ]] || grep -qF "No se creó ningún archivo." "$work/full-$name.log.err" ||
        fail "split (disk full, room: $room): the message does not say that no page was kept: $(cat "$work/full-$name.log.err")"
    fi
    if [[ $name == compress ]]; then
      # A stopped batch still tells what became of every input, and totals what it wrote.
      rows=$(grep -c $'\t' "$work/full-$name.log.out" || true)
      [[ $rows -eq ${#images[@]} ]] || fail "compress (disk full, room: $room): $rows rows for ${#images[@]} inputs"
      grep -q '^Ahorro total: ' "$work/full-$name.log.out" || fail "compress (disk full, room: $room): no totals line"
      while IFS=$'\t' read -r _ _ ok _ _ path; do
        if [[ $ok == true ]]; then
          [[ -f $path ]] || fail "compress (disk full): a row says written, the file is missing: $path"
        elif [[ $path != "No procesado"* && $path != *"No queda espacio en el disco" ]]; then
          fail "compress (disk full): a row gives no reason: $path"
        fi
      done < <(grep $'\t' "$work/full-$name.log.out")
    fi
    # What was written before the disk filled is what a full run writes.
    for file in "$out"/*.jpg; do
      [[ -e $file ]] || continue
      cmp -s "$file" "$dry/${file##*/}" || fail "$name (disk full): ${file##*/} differs from a full run"
    done
    release "$out"
  done
done
check_inputs "disk full"

echo "[${SECONDS}s] == read-only output folder"
ro=$work/ro
mount_tmpfs "$ro" 1m ro
for op in "${operations[@]}"; do
  name=${op%%|*}
  for target in "$ro" "$ro/nueva"; do
    status=0
    run_op "$op" "$target" "$work/ro-$name.log" || status=$?
    expect_error "$name (read-only $target)" "$work/ro-$name.log" $status "La carpeta es de solo lectura"
  done
done
[[ -z $(ls -A "$ro") ]] || fail "read-only: something was written"
release "$ro"
check_inputs "read-only"

# A file-size limit (ulimit -f) below the size of the outputs: the write fails with its reason
# instead of the process being ended by SIGXFSZ (status 153), and nothing is left half-written.
echo "[${SECONDS}s] == file-size limit"
limit_cases=(
  "compress|compress --mode highQuality --out-dir OUT $work/big/grande1.png"
  "merge|pdf-merge --out-dir OUT $work/bigpdf/grande.pdf $work/in/doc2.pdf"
  "split|pdf-split --out-dir OUT $work/bigpdf/grande.pdf"
)
for op in "${limit_cases[@]}"; do
  name=${op%%|*}
  out=$work/limit-$name
  status=0
  (ulimit -f 64 && run_op "$op" "$out" "$work/limit-$name.log") || status=$?
  [[ $status -ne 153 ]] || fail "$name (file-size limit): ended by SIGXFSZ"
  expect_error "$name (file-size limit)" "$work/limit-$name.log" $status "El archivo es demasiado grande"
  check_folder "$out" "$name (file-size limit)"
done
check_inputs "file-size limit"

# The output folder is removed while the operation waits on an input that is a pipe; once the
# folder is gone the pipe is fed, and the next write finds no folder.
echo "[${SECONDS}s] == output folder removed while running"
removed_cases=(
  "compress|compress --out-dir OUT $work/in/foto1.png PIPE.png $work/in/foto3.png|$work/in/foto2.png"
  "split|pdf-split --out-dir OUT PIPE.pdf|$work/in/doc6.pdf"
  "merge|pdf-merge --out-dir OUT $work/in/doc2.pdf PIPE.pdf|$work/in/doc6.pdf"
)
for entry in "${removed_cases[@]}"; do
  name=${entry%%|*}
  feed=${entry##*|}
  op=${entry%|*}
  out=$work/removed-$name
  pipe=$work/pipe-$name
  mkfifo "$pipe.${feed##*.}"
  op=${op//PIPE/$pipe}
  run_op "$op" "$out" "$work/removed-$name.log" &
  background=$!
  # Opening the pipe returns once the program opens it to read; should the program never get
  # there, a stand-in reader opens it after a while so the test ends with a failure, not a hang.
  (sleep 60 && : <"$pipe.${feed##*.}") 2>/dev/null &
  guard=$!
  exec 3>"$pipe.${feed##*.}"
  kill "$guard" 2>/dev/null || true
  sleep 0.3                  # the inputs before the pipe are written meanwhile
  rm -rf "$out"
  cat "$feed" >&3
  exec 3>&-
  status=0
  wait "$background" || status=$?
  background=
  expect_error "$name (folder removed)" "$work/removed-$name.log" $status "La carpeta de destino ya no existe"
  [[ ! -e $out ]] || fail "$name (folder removed): the folder was made again"
done
check_inputs "folder removed"

# Inputs that vanish, shrink or change after they were chosen: NAME|ARGS|what happens|text.
echo "[${SECONDS}s] == inputs changed before reading"
mkdir -p "$work/changed"
cp "$work/in/foto1.png" "$work/changed/desaparece.png"
cp "$work/in/foto2.png" "$work/changed/cortada.png"
cp "$work/in/doc2.pdf" "$work/changed/desaparece.pdf"
cp "$work/in/doc6.pdf" "$work/changed/cortado.pdf"
cp "$work/in/doc6.pdf" "$work/changed/texto.pdf"
c=$work/changed
changed_cases=(
  "compress|compress --out-dir OUT $c/desaparece.png $work/in/foto3.png|rm $c/desaparece.png|No existe el archivo o la carpeta"
  "compress|compress --out-dir OUT $c/cortada.png|truncate -s 0 $c/cortada.png|No se pudo leer la imagen"
  "split|pdf-split --out-dir OUT $c/desaparece.pdf|rm $c/desaparece.pdf|No existe el archivo o la carpeta"
  "merge|pdf-merge --out-dir OUT $work/in/doc2.pdf $c/cortado.pdf|truncate -s 600 $c/cortado.pdf|cortado.pdf"
  "extract|pdf-extract --pages 1 --out-dir OUT $c/texto.pdf|cp $here/../../README.md $c/texto.pdf|texto.pdf"
)
n=0
for entry in "${changed_cases[@]}"; do
  IFS='|' read -r name args change text <<<"$entry"
  n=$((n + 1))
  out=$work/changed-out-$n
  $change
  status=0
  run_op "$name|$args" "$out" "$work/changed-$n.log" || status=$?
  if [[ $name == compress ]]; then
    # An input that is gone or no image is a row of the results, not a failure of the batch.
    [[ $status -eq 0 ]] || fail "$name ($change): the batch failed: $(cat "$work/changed-$n.log.err")"
    grep -qF "$text" "$work/changed-$n.log.out" || fail "$name ($change): no row \"$text\""
  else
    expect_error "$name ($change)" "$work/changed-$n.log" $status "$text"
  fi
  check_folder "$out" "$name ($change)"
done
check_inputs "inputs changed"

# Killed mid-write: the run is watched for its first temporary file and killed then (or after
# a short while). Then a temporary file of a process that is gone and one of a running process
# are added, and the operation runs again in the same folder.
echo "[${SECONDS}s] == killed mid-write"
big=("$work"/big/grande*.png)
killed_cases=(
  "compress|compress --mode highQuality --out-dir OUT ${big[*]} ${big[*]} ${big[*]}"
  "merge|pdf-merge --out-dir OUT $work/bigpdf/grande.pdf $work/bigpdf/grande.pdf $work/bigpdf/grande.pdf"
  "split|pdf-split --out-dir OUT $work/bigpdf/grande.pdf"
)
sleep 1000 &
alive=$!
for op in "${killed_cases[@]}"; do
  name=${op%%|*}
  out=$work/killed-$name
  mkdir -p "$out"
  caught=
  for _ in 1 2 3 4 5; do
    # Started as a simple command in the background, so $! is the writer itself.
    op_args "$op" "$out"
    "$bench" "${argv[@]}" >"$work/killed-$name.log.out" 2>"$work/killed-$name.log.err" &
    background=$!
    for _ in $(seq 1 3000); do
      compgen -G "$out/.zorbel-*.tmp" >/dev/null && { caught=1; break; }
      kill -0 "$background" 2>/dev/null || break
      sleep 0.002 # a short wait between looks, not a busy loop beside other tests
    done
    # The process killed must be the writer itself, and gone before the next run.
    exe=$(readlink "/proc/$background/exe" 2>/dev/null) || exe= # empty: it has ended
    [[ -z $exe || $exe == "$(readlink -f "$bench")" ]] ||
      fail "$name (killed): the process about to be killed is $exe, not the writer"
    kill -9 "$background" 2>/dev/null || true
    wait "$background" 2>/dev/null || true
    ! kill -0 "$background" 2>/dev/null || fail "$name (killed): the writer is still running"
    dead=$background
    background=
    check_folder "$out" "$name (killed)" allow-temporary
    [[ -n $caught ]] && break
    rm -rf "${out:?}"/*
  done
  [[ -n $caught ]] || echo "note: $name: no temporary file seen at the kill; checked with planted ones"
  touch "$out/.zorbel-$dead-999.tmp" "$out/.zorbel-$alive-1.tmp"
  status=0
  run_op "$op" "$out" "$work/again-$name.log" || status=$?
  [[ $status -eq 0 ]] || fail "$name: the run after the kill failed: $(cat "$work/again-$name.log.err")"
  [[ -e $out/.zorbel-$alive-1.tmp ]] || fail "$name: a running process's temporary file was removed"
  rm -f "$out/.zorbel-$alive-1.tmp"
  check_folder "$out" "$name (run after the kill)"
done
kill "$alive" 2>/dev/null || true
check_inputs "killed"

if ((failures > 0)); then
  echo "$failures fault check(s) failed" >&2
  exit 1
fi
echo "PASS: file and process faults"
