#!/usr/bin/env bash
# Builds everything and runs every test; then runs the core's, zr45's and
# zr45sim's unit and end-to-end tests again in build/sanitize, a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, and zr45.exe's tests under
# Wine (build/windows, tests/windows/run.sh). Fails when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
# No folder includes one above its layer (README, "Layout").
bash scripts/check_layers.sh
bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
# The tests' scratch folders, apart from those of any other run on the machine.
TMPDIR=$(mktemp -d)
# Some tests run a program as an unprivileged user on files in their folder.
chmod 711 "$TMPDIR"
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
      -DZR45_SANITIZE=ON -DZR45_WINDOW=OFF -DZR45_BENCHMARKS=OFF >/dev/null
# Most end-to-end tests wait on the simulated device's time-outs: the
# sanitizer build uses the processor they leave idle, at the lowest priority.
nice -n 19 cmake --build build/sanitize >"$TMPDIR/sanitize-build.log" 2>&1 &
sanitize_build=$!
# zr45.exe and its tests, cross-built with MinGW likewise (libxml2 and SQLite
# for Windows are built once into build/windows/deps).
ZR45_WINDOWS_TESTS=ON nice -n 19 bash scripts/windows.sh >"$TMPDIR/windows-build.log" 2>&1 &
windows_build=$!

status=0
ctest --test-dir build --output-on-failure -j4 || status=1

if wait "$sanitize_build"; then
    export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer UBSAN_OPTIONS=print_stacktrace=1
    # Its tests mostly wait on time-outs too: more of them at once.
    ctest --test-dir build/sanitize --output-on-failure -j8 || status=1
else
    cat "$TMPDIR/sanitize-build.log"
    status=1
fi

if wait "$windows_build"; then
    bash tests/windows/run.sh build build/windows || status=1
else
    cat "$TMPDIR/windows-build.log"
    status=1
fi
exit $status
