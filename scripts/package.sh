#!/usr/bin/env bash
# Builds the Debian package build/package/zr45-utility_<version>_<arch>.deb:
# installs what its build needs, configures build/package with the programs
# only (no tests, no benchmarks), builds them, then CPack.
# Install it with: apt install ./build/package/zr45-utility_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh package
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
      -DZR45_BENCHMARKS=OFF >/dev/null
cmake --build build/package
cd build/package
cpack -G DEB
ls -l "$PWD"/zr45-utility_*.deb
