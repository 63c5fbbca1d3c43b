# shellcheck shell=bash
# The commands the scripts and tests call are kept in one list, scripts/commands.txt, which
# scripts/check-deps traces to their Debian packages. Source this file, then:
#   require_commands            checks that every command of the list is installed
#   require_commands NAME...    checks that each NAME is in the list and installed
# On a failure it prints one line per command and returns 2.

commands_list=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/commands.txt

require_commands() {
  local name status=0
  local -A listed=()
  while read -r name; do
    [[ -n $name ]] && listed[$name]=1
  done < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$commands_list")
  (($# > 0)) || set -- "${!listed[@]}"
  for name in "$@"; do
    if [[ -z ${listed[$name]:-} ]]; then
      echo "FAIL: '$name' is not in scripts/commands.txt" >&2
      status=2
    elif ! command -v "$name" >/dev/null; then
      echo "FAIL: required tool '$name' is not installed (scripts/install-deps)" >&2
      status=2
    fi
  done
  return $status
}
