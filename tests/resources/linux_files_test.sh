#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo pass the validators that software centres and
# desktops apply. Status 77 (skipped) where the validator is not installed.
# Usage: linux_files_test.sh SOURCE_DIR desktop|metainfo
set -euo pipefail
linux_dir=$1/resources/linux
case "$2" in
  desktop) tool=desktop-file-validate; command=(desktop-file-validate "$linux_dir/io.github.tesu.Tesu.desktop") ;;
  metainfo) tool=appstreamcli; command=(appstreamcli validate --no-net "$linux_dir/io.github.tesu.Tesu.metainfo.xml") ;;
  *) echo "linux_files_test: desktop or metainfo, not \"$2\"" >&2; exit 2 ;;
esac
if ! command -v "$tool" >/dev/null; then
  echo "linux_files_test: $tool is not installed; skipped"
  exit 77
fi
# desktop-file-validate says nothing of a valid file and exits 0 after mere hints too: any line
# it prints is a fault to mend.
output=$("${command[@]}" 2>&1) || { echo "$output" >&2; exit 1; }
if [ "$2" = desktop ] && [ -n "$output" ]; then
  echo "$output" >&2
  exit 1
fi
echo "$output"
