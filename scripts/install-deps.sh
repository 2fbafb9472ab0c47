#!/usr/bin/env bash
# Installs the Debian packages that building and testing Tesu need, skipping those already present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-image-formats-plugins libdeflate-dev
  libqt6svg6
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev librapidcheck-dev
  clang libclang-rt-14-dev
  munge slurmctld slurmd slurm-client parallel
  dpkg-dev desktop-file-utils appstream
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
