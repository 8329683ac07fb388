#!/usr/bin/env bash
# Builds the Debian package from a build tree with CPack and checks what it holds and what it
# declares: control fields, exactly the expected files, an icon of the right size in every size
# folder, a valid desktop entry that starts the packaged program, valid AppStream metadata, and a
# Depends field that names the package of every library the program links. Works offline.
#   check_deb.sh BUILD_DIR PACKAGING_SOURCE_DIR
set -euo pipefail

build_dir=$(realpath "$1")
packaging_dir=$(realpath "$2")
icon_sizes=(16 32 48 64 128 256)

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! cpack --config "$build_dir/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack could not build the package"
  exit 1
fi
shopt -s nullglob
debs=("$work"/cpack/vantoro_*.deb)
if [ ${#debs[@]} -ne 1 ]; then
  cat "$work/cpack.log"
  echo "FAIL: expected one vantoro_*.deb, found ${#debs[@]}"
  exit 1
fi
deb=${debs[0]}
echo "package: $(basename "$deb")"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
[ "$(field Package)" = vantoro ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$project_version" ] || fail "Version '$(field Version)' is not the project's '$project_version'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer '$(field Maintainer)' is not 'name <e-mail>'"
[ -n "$(field Section)" ] || fail "no Section"
[ -n "$(field Description)" ] || fail "no Description"

# Contents: exactly these files, nothing else (no headers, static libraries or /usr/local).
expected=(
  ./usr/bin/vantoro
  ./usr/share/applications/vantoro.desktop
  ./usr/share/metainfo/com.example.vantoro.metainfo.xml
  ./usr/share/icons/hicolor/scalable/apps/vantoro.svg
)
for size in "${icon_sizes[@]}"; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/vantoro.png")
done
actual=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$actual" != "$wanted" ]; then
  fail "package files differ from the expected list:"
  diff <(echo "$wanted") <(echo "$actual") | sed -n 's/^[<>]/  &/p'
fi
while read -r mode _ _ _ _ _ path; do
  case "$mode" in
    d*) [ "$mode" = drwxr-xr-x ] || fail "directory $path has mode $mode" ;;
  esac
done < <(dpkg-deb -c "$deb")

root="$work/root"
dpkg-deb -x "$deb" "$root"
binary="$root/usr/bin/vantoro"
[ -x "$binary" ] || fail "usr/bin/vantoro is not executable"
if readelf -S "$binary" | grep -q '\.debug_info'; then
  fail "usr/bin/vantoro is not stripped"
fi
if readelf -d "$binary" | grep -Eq '\((RPATH|RUNPATH)\)'; then
  fail "usr/bin/vantoro carries a run-time library search path: $(readelf -d "$binary" | grep -E 'RPATH|RUNPATH')"
fi

# Each PNG is the size its folder names (width and height are big-endian at bytes 16 to 23).
for size in "${icon_sizes[@]}"; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/vantoro.png"
  [ -f "$png" ] || continue
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" |
    awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
  [ "$w $h" = "$size $size" ] || fail "${size}x${size} icon is ${w}x${h}"
done
grep -q '<svg' "$root/usr/share/icons/hicolor/scalable/apps/vantoro.svg" || fail "scalable icon is not SVG"

# The desktop entry validates, starts the packaged program with the chosen file as its one
# argument, offers it for CSV files ("Open with"), and names the packaged icon.
entry="$root/usr/share/applications/vantoro.desktop"
if [ -f "$entry" ]; then
  desktop-file-validate "$entry" || fail "desktop entry does not validate"
  entry_key() { sed -n "s/^$1=//p" "$entry"; }
  [ "$(entry_key Exec)" = "vantoro %F" ] || fail "Exec is '$(entry_key Exec)', expected 'vantoro %F'"
  [[ ";$(entry_key MimeType)" == *";text/csv;"* ]] || fail "MimeType '$(entry_key MimeType)' lacks text/csv"
  [ "$(entry_key Icon)" = vantoro ] || fail "Icon is '$(entry_key Icon)', expected 'vantoro'"
  [[ ";$(entry_key Categories)" == *";Office;"* ]] || fail "Categories '$(entry_key Categories)' lack Office"
  [ -n "$(entry_key Name)" ] && [ -n "$(entry_key Comment)" ] || fail "Name or Comment missing"
fi

# The AppStream metadata validates together with the desktop entry it launches, under a file
# name that matches its component id.
if command -v appstreamcli >/dev/null; then
  appstreamcli validate-tree --no-net "$root" || fail "AppStream metadata does not validate in the package tree"
else
  fail "appstreamcli not found: install the Debian package appstream"
fi

# Dependencies: the package names of Depends, without versions or alternatives.
depends=$(field Depends)
echo "Depends: $depends"
depends_names=$(echo "$depends" | tr ',|' '\n\n' | sed 's/(.*)//; s/:any//; s/[[:space:]]//g' | grep -v '^$' | sort -u)
declares() { grep -qx "$1" <<<"$depends_names"; }

# Every library the program links directly must come from a declared package. With merged /usr
# a library may be listed under /lib or /usr/lib, so each is looked up under both spellings (and
# its real path) in one dpkg query.
declare -A resolved
while read -r name _ path _; do
  resolved[$name]=$path
done < <(ldd "$binary" | grep '=> /')
mapfile -t needed < <(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ ${#needed[@]} -gt 0 ] || fail "readelf found no linked libraries"
candidates() { printf '%s\n' "$1" "$(realpath "$1")" "${1#/usr}" "/usr${1#/usr}"; }
declare -A owner
lookups=()
for lib in "${needed[@]}"; do
  [ -n "${resolved[$lib]:-}" ] && mapfile -t -O ${#lookups[@]} lookups < <(candidates "${resolved[$lib]}")
done
while IFS= read -r line; do
  owner[${line#*: }]=${line%%:*}
done < <(dpkg -S "${lookups[@]}" 2>/dev/null || true)
for lib in "${needed[@]}"; do
  path=${resolved[$lib]:-}
  if [ -z "$path" ]; then
    fail "$lib does not resolve on this machine"
    continue
  fi
  pkg=
  while read -r candidate; do
    pkg=${owner[$candidate]:-}
    [ -n "$pkg" ] && break
  done < <(candidates "$path")
  if [ -z "$pkg" ]; then
    fail "no Debian package owns $path ($lib)"
    continue
  fi
  declares "$pkg" || fail "links $lib from $pkg, which Depends does not name"
done

# The window needs Qt's X11 platform plugin, which is loaded at run time and so never linked.
xcb_plugin=$(dpkg -S 'libqxcb.so' 2>/dev/null | grep 'plugins/platforms/' | head -n1 | cut -d: -f1 || true)
if [ -z "$xcb_plugin" ]; then
  fail "no installed package ships Qt's xcb platform plugin"
else
  declares "$xcb_plugin" || fail "Depends lacks $xcb_plugin, which ships Qt's xcb platform plugin"
fi

# The runtime the program is built on, by name pattern so a new soname still passes.
for pattern in 'libqt6widgets6' 'libqt6gui6' 'libqt6core6' 'libminizip[0-9]+' 'libicu[0-9]+' \
               'libstdc\+\+6' 'libc6'; do
  grep -Eqx "$pattern" <<<"$depends_names" || fail "Depends has no package matching $pattern"
done

# Every declared package exists in Debian under that name (all are installed here, since the
# build links them).
while read -r pkg; do
  dpkg-query -W "$pkg" >/dev/null 2>&1 || fail "Depends names $pkg, which is not a known installed package"
done <<<"$depends_names"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package checks passed"
