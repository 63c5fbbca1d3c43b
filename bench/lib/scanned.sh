# shellcheck shell=bash
# The scanned-document set of the PDF benchmarks: three PDFs of 99 photo pages each (about
# 430 MB each), made with img2pdf from the 10 largest cached photos (see bench/compare-peers),
# each starting at another photo. Built once into CACHE/scanned and kept there.
#
# scanned_pdfs CACHE: prints the three paths, one a line, building what is missing.
scanned_pdfs() {
  local cache=$1 dir=$1/scanned n i
  local -a big list
  mapfile -t big < <(find "$cache/photos" -maxdepth 1 -name '*.jpg' -printf '%s %p\n' 2>/dev/null |
    sort -rn | head -n 10 | cut -d' ' -f2-)
  mkdir -p "$dir"
  for n in 1 2 3; do
    [[ -f $dir/escaneado_$n.pdf ]] && continue
    if [[ ${#big[@]} -lt 10 ]]; then
      echo "no photos in $cache/photos: run bench/compare-peers compress first" >&2
      return 1
    fi
    list=()
    for ((i = 0; i < 99; i++)); do list+=("${big[(i + n) % 10]}"); done
    img2pdf -o "$dir/.escaneado_$n.pdf" "${list[@]}" || return 1
    mv "$dir/.escaneado_$n.pdf" "$dir/escaneado_$n.pdf"
  done
  for n in 1 2 3; do echo "$dir/escaneado_$n.pdf"; done
}
