#!/usr/bin/env bash
# The Debian package as a user gets it: CPack builds it from the install rules, its fields and
# contents are checked, and it is unpacked into a temporary root from which the programs run
# with nothing of the build tree: tesu-cli --version, a render through the image codecs module,
# the file managers' thumbnailer entry run as a file manager runs it, and that entry given a
# hostile file. Status 77 (skipped) where dpkg's tools are missing.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build_dir=$(cd "$1" && pwd)

for tool in cpack dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "package_test: $tool is missing (install dpkg-dev); skipped"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tesu-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "package_test: $*" >&2; exit 1; }

# The width and height of a PNG file, from its header.
png_size() {
  [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || return 1
  local w h
  w=$(od -An -tu4 --endian=big -j 16 -N 4 "$1" | tr -d ' ')
  h=$(od -An -tu4 --endian=big -j 20 -N 4 "$1" | tr -d ' ')
  echo "$w $h"
}

# --- Building the package ---
cpack --config "$build_dir/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.log")"
debs=("$work"/out/tesu_*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single tesu_*.deb in $(ls "$work/out")"
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tesu ] || fail "Package: $(field Package)"
[ "$(field Section)" = graphics ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
description=$(field Description)
[ "$(wc -l <<<"$description")" -ge 3 ] || fail "no long Description: $description"
# A description given to CMake as a list would read "...;..." at its line breaks.
! grep -q ';' <<<"$description" || fail "the Description holds list separators: $description"
depends=$(field Depends)
# From the shared libraries the programs link, and the plugins that none of them names.
for dependency in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libdeflate0 qt6-qpa-plugins libqt6svg6; do
  grep -Eq "(^|, )$dependency( |,|$)" <<<"$depends" || fail "Depends lacks $dependency: $depends"
done

dpkg-deb -c "$deb" | awk '{print $NF}' >"$work/contents"
for path in \
  ./usr/bin/tesu \
  ./usr/bin/tesu-cli \
  ./usr/lib/tesu/tesu_qtimagecodecs.so \
  ./usr/share/applications/io.github.tesu.Tesu.desktop \
  ./usr/share/mime/packages/io.github.tesu.Tesu.xml \
  ./usr/share/thumbnailers/io.github.tesu.Tesu.thumbnailer \
  ./usr/share/metainfo/io.github.tesu.Tesu.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/io.github.tesu.Tesu.svg \
  ./usr/share/icons/hicolor/48x48/apps/io.github.tesu.Tesu.png \
  ./usr/share/man/man1/tesu.1 \
  ./usr/share/man/man1/tesu-cli.1; do
  grep -qx -- "$path" "$work/contents" || fail "the package lacks $path: $(cat "$work/contents")"
done

# --- Running from the unpacked package, with nothing of the build tree ---
root=$work/root
dpkg-deb -x "$deb" "$root"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$XDG_CONFIG_HOME"
unset LD_LIBRARY_PATH
cli=$root/usr/bin/tesu-cli

version=$("$cli" --version) || fail "tesu-cli --version failed"
grep -q "$(field Version)" <<<"$version" || fail "tesu-cli --version says \"$version\", the package is $(field Version)"

mkdir -p "$work/pictures"
"$cli" random --seed 1 --default-settings -o "$work/pictures/a.tesu" --render "$work/pictures/a.png" -q ||
  fail "tesu-cli random --render failed"
[ "$(png_size "$work/pictures/a.png")" = "300 300" ] || fail "a.png is not a 300x300 PNG"
# JPEG goes through the image codecs module, which the program finds at ../lib/tesu.
"$cli" render "$work/pictures/a.tesu" -o "$work/pictures/a.jpg" --size 64x48 -q || fail "rendering a JPEG failed"
[ "$(head -c 3 "$work/pictures/a.jpg" | od -An -tx1 | tr -d ' \n')" = "ffd8ff" ] || fail "a.jpg is no JPEG"

# --- The thumbnailer entry, run as a file manager runs it ---
entry=$root/usr/share/thumbnailers/io.github.tesu.Tesu.thumbnailer
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ -n "$exec_line" ] || fail "the thumbnailer entry has no Exec line"
grep -qx 'MimeType=application/x-tesu;' "$entry" || fail "the thumbnailer entry is not for application/x-tesu"

# Runs the Exec line with the thumbnailer's substitutions: %i the input path, %u its URI, %o the
# output PNG, %s the size; the program is found on PATH, as the entry names it.
run_thumbnailer() {
  local input=$1 output=$2 size=$3
  local words=() word
  read -r -a words <<<"$exec_line"
  local args=()
  for word in "${words[@]}"; do
    word=${word//%i/$input}
    word=${word//%u/file://$input}
    word=${word//%o/$output}
    word=${word//%s/$size}
    args+=("${word//%%/%}")
  done
  PATH="$root/usr/bin:$PATH" "${args[@]}"
}

for size in 128 256; do
  out=$work/thumbs/$size.png
  mkdir -p "$work/thumbs"
  run_thumbnailer "$work/pictures/a.tesu" "$out" "$size" || fail "the thumbnailer failed at $size"
  read -r w h < <(png_size "$out") || fail "the thumbnail at $size is no PNG"
  { [ "$w" -ge 1 ] && [ "$h" -ge 1 ] && [ "$w" -le "$size" ] && [ "$h" -le "$size" ] &&
    { [ "$w" -eq "$size" ] || [ "$h" -eq "$size" ]; }; } || fail "the thumbnail at $size is ${w}x${h}"
done

# A hostile tree: 65,536 different leaves under as many nodes, which would take long at
# thumbnail size; and a malformed file. Both give up without writing anything.
awk 'function tree(depth) {
       if (depth == 0) { n++; return sprintf("R2C[%.6f,%.6f,]", (n % 997) / 997 - 0.5, (n % 991) / 991 - 0.5) }
       return "sin[plus[" tree(depth - 1) "," tree(depth - 1) "]]"
     }
     BEGIN { printf "%s", tree(16) }' >"$work/pictures/heavy.tesu"
printf 'plus[X[],sin[' >"$work/pictures/broken.tesu"
declare -A why=([heavy]="longer than the time limit" [broken]="the text ends before the tree is complete")
for hostile in heavy broken; do
  out=$work/thumbs/$hostile.png
  start=$(date +%s)
  if run_thumbnailer "$work/pictures/$hostile.tesu" "$out" 256 2>"$work/$hostile.err"; then
    fail "the thumbnailer made a thumbnail of $hostile.tesu"
  fi
  seconds=$(($(date +%s) - start))
  [ ! -e "$out" ] || fail "the thumbnailer wrote $out for $hostile.tesu"
  [ "$seconds" -le 15 ] || fail "the thumbnailer took $seconds s over $hostile.tesu"
  grep -q "${why[$hostile]}" "$work/$hostile.err" ||
    fail "the thumbnailer did not say \"${why[$hostile]}\" of $hostile.tesu: $(cat "$work/$hostile.err")"
done
leftovers=$(ls -A "$work/thumbs" | grep -v -x -e 128.png -e 256.png || true)
[ -z "$leftovers" ] || fail "left in the thumbnails folder: $leftovers"

echo "package_test: $(basename "$deb") built, checked and run from its contents"
