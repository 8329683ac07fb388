#!/usr/bin/env bash
# Keeps tools/packages and tools/packages-test honest: every command that the set-up, the scripts
# and the tests call must come from a package listed there, or from one that every Debian system
# has (priority required, or essential), so that ./run and ./test work on a fresh minimal Debian. A command found on this
# machine only because something else installed it fails here, naming the package it came from.
#   tests/setup/check_package_list.sh [extra-command ...]
set -uo pipefail
cd "$(dirname "$0")/../.."

# The commands, with who calls them.
commands=(
  g++ cmake ctest cpack ninja pkg-config   # tools/setup, CMake
  python3 soffice                          # workbook read-back (two readers), report_dump tests
  localedef locale                         # comma-decimal locale of the export test
  xvfb-run Xvfb xauth xprop xwininfo       # window icon check, tools/screenshots
  desktop-file-validate appstreamcli       # desktop entry and AppStream metadata checks
  dpkg-deb dpkg-shlibdeps dpkg-query file  # Debian package build and its check; tools/setup
  readelf strip                            # Debian package check
  clang++                                  # tools/fuzz
  apt-get                                  # tools/setup
)
commands+=("$@")

listed=()
while read -r line; do
  line=${line%%#*}
  for p in $line; do listed+=("$p"); done
done < <(cat tools/packages tools/packages-test)

# What the listed packages bring with them directly (their Depends and Pre-Depends), e.g. python3-minimal with
# python3: installing the list installs these too.
brought=()
for p in "${listed[@]}"; do
  deps=$(dpkg-query -W -f='${Pre-Depends},${Depends}' "$p" 2>/dev/null | tr ',|' '\n\n' | sed -E 's/[[:space:]]*\(.*//; s/:any//; s/^[[:space:]]+//')
  for d in $deps; do brought+=("$d"); done
done

is_listed() {
  local p
  for p in "${listed[@]}"; do [ "$p" = "$1" ] && return 0; done
  return 1
}

is_brought() {
  local p
  for p in "${brought[@]}"; do [ "$p" = "$1" ] && return 0; done
  return 1
}

# The package that ships `cmd` in Debian's own folders (a pyenv or /usr/local copy does not count:
# a fresh machine has none). Both halves of the merged /usr are tried, as dpkg knows one of them.
owner_of() {
  local dir path
  for dir in /usr/bin /bin /usr/sbin /sbin; do
    path="$dir/$1"
    [ -e "$path" ] || continue
    dpkg-query -S "$path" 2>/dev/null | head -n1 | cut -d: -f1 && return 0
  done
  return 1
}

failed=0
checked=0
for cmd in "${commands[@]}"; do
  checked=$((checked + 1))
  owner=$(owner_of "$cmd")
  if [ -z "$owner" ]; then
    echo "FAIL $cmd: not installed by any Debian package here; add its package to tools/packages or tools/packages-test"
    failed=$((failed + 1))
    continue
  fi
  if is_listed "$owner"; then
    echo "ok   $cmd ($owner)"
    continue
  fi
  if is_brought "$owner"; then
    echo "ok   $cmd ($owner, with a listed package)"
    continue
  fi
  fields=$(dpkg-query -W -f='${Priority} ${Essential}' "$owner" 2>/dev/null)
  case "$fields" in
    required*|*yes) echo "ok   $cmd ($owner, on every Debian system)" ;;
    *) echo "FAIL $cmd: comes from $owner, which neither package list names"; failed=$((failed + 1)) ;;
  esac
done
echo "$((checked - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
