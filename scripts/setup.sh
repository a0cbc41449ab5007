#!/usr/bin/env bash
# Installs what the build needs (Debian 12, as root), configures and builds
# everything into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake ninja-build pkg-config qt6-base-dev libudev-dev libjpeg-dev
          libgtest-dev libgmock-dev libbenchmark-dev gpsbabel xvfb xauth
          libsqlite3-dev   # the logbook
          fonts-wqy-microhei   # the Chinese captions of the self-test's presets
          clang-14 libclang-rt-14-dev llvm-14   # the sanitizer build (scripts/test.sh)
          dpkg-dev file lintian man-db desktop-file-utils)  # the Debian package and its tests
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
