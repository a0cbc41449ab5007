#!/usr/bin/env bash
# Builds the Debian package into build/ (zr45-utility_<version>_<arch>.deb):
# installs what the build needs, configures and builds build/, then CPack.
# Install it with: apt install ./build/zr45-utility_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cd build
cpack -G DEB
ls -l "$PWD"/zr45-utility_*.deb
