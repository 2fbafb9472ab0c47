#!/usr/bin/env bash
# Installs what is missing, builds Tesu and starts the desktop program with the
# given .tesu files. Without a display (or before the desktop program is built)
# it renders one random picture with tesu-cli instead and says where it is.
set -euo pipefail
# The program runs in the caller's folder, so that relative file names work.
repo=$(cd "$(dirname "$0")/.." && pwd)
bash "$repo/scripts/install-deps.sh"
# Only the two programs: the tests are built by scripts/test.sh.
bash "$repo/scripts/build.sh" tesu tesu-cli

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): rendering a random picture with tesu-cli instead."
elif [ ! -x "$repo/build/desktop/tesu" ]; then
  echo "The desktop program is not built yet: rendering a random picture with tesu-cli instead."
else
  exec "$repo/build/desktop/tesu" "$@"
fi

# The picture goes to the temporary folder, so that runs leave nothing behind in
# the caller's folder or the checkout.
picture=$(mktemp --suffix=.png "${TMPDIR:-/tmp}/tesu-random-XXXXXX")
if ! "$repo/build/cli/tesu-cli" random --render "$picture"; then
  rm -f "$picture"
  exit 1
fi
echo "Picture written to $picture"
