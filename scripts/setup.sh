#!/usr/bin/env bash
# Installs the Debian packages a job needs (Debian 12, as root) and, for the
# tests and the demo, configures and builds everything into build/.
#   bash scripts/setup.sh            what the tests and the demo need; builds build/
#   bash scripts/setup.sh package    what the Debian package's build needs (scripts/package.sh)
#   bash scripts/setup.sh windows    what zr45.exe's build and its tests under Wine need (scripts/windows.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

# The programs' build.
programs=(g++ cmake ninja-build pkg-config
          qt6-base-dev     # Qt's Core, Gui, Widgets, and Network for the map's tiles
          libudev-dev
          libxcb1-dev      # the window's check that its X display opens
          libsqlite3-dev   # the logbook
          libxml2-dev)     # GPX files
# The Debian package: dpkg-shlibdeps for its Depends, and file, by which CPack finds the programs for it.
package=(dpkg-dev file)
# The tests, the benchmarks and the demo.
tests=(libgtest-dev libgmock-dev libbenchmark-dev gpsbabel xvfb xauth
       fonts-wqy-microhei   # the Chinese captions of the self-test's presets
       clang-14 libclang-rt-14-dev llvm-14   # the sanitizer build (scripts/test.sh)
       lintian man-db desktop-file-utils)   # the checks of the Debian package

# zr45.exe: the cross-compiler (its POSIX thread model, which std::thread
# needs), Wine for its tests, and what builds libxml2 and SQLite from
# Debian's source packages (apt-get source unpacks with dpkg-source; SQLite
# makes its one-file form with tclsh).
windows=(g++-mingw-w64-x86-64-posix wine wine64 cmake ninja-build pkg-config g++ make dpkg-dev tcl zip
         procps)   # pgrep, by which the tests under Wine see what runs

job=${1:-tests}
case $job in
  package) wanted=("${programs[@]}" "${package[@]}") ;;
  tests) wanted=("${programs[@]}" "${package[@]}" "${tests[@]}") ;;
  windows) wanted=("${windows[@]}") ;;
  *) echo "usage: $0 [package|windows]" >&2; exit 2 ;;
esac
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [[ $job == tests ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build
fi
