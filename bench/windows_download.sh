#!/usr/bin/env bash
# A full log download by zr45.exe under Wine against the Linux zr45's, from
# the same simulator (a full 4 MiB log):
#   bash bench/windows_download.sh [LINUX_BUILD [WINDOWS_BUILD [ROUNDS]]]
# Prints each round's seconds, the medians and their ratio (held to 1.2).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
linux=$(cd "${1:-$top/build}" && pwd)
win=$(cd "${2:-$top/build/windows}" && pwd)
rounds=${3:-3}

work=$(mktemp -d "${TMPDIR:-/tmp}/zr45-bench.XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" HOME=$work
sim_pid=
trap '[[ -n $sim_pid ]] && kill $sim_pid 2>/dev/null; wineserver -k >/dev/null 2>&1; rm -rf "$work"' EXIT
wineboot -i >/dev/null 2>&1
wineserver -k >/dev/null 2>&1 || true
wineserver -p >/dev/null 2>&1   # one server for every run

exec {sim_fd}< <(exec "$linux/zr45sim" --points 131071)
sim_pid=$!
read -r pty <&"$sim_fd"
cat <&"$sim_fd" >/dev/null &   # whatever else it prints never fills the pipe
ln -sfn "$pty" "$WINEPREFIX/dosdevices/com5"

seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null 2>&1; end=$(date +%s.%N); awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f\n", b - a }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
: >"$work/linux.times"; : >"$work/wine.times"
for ((r = 1; r <= rounds; ++r)); do
  t=$(seconds "$linux/zr45" -y -p "$pty" download-log "$work/linux.sbp"); echo "$t" >>"$work/linux.times"
  t2=$(seconds wine "$win/zr45.exe" -y -p COM5 download-log "Z:${work//\//\\}\\wine.sbp"); echo "$t2" >>"$work/wine.times"
  echo "round $r: Linux zr45 $t s, zr45.exe under Wine $t2 s"
done
cmp "$work/linux.sbp" "$work/wine.sbp" && echo "the two files are the same, $(stat -c %s "$work/linux.sbp") bytes"
l=$(median <"$work/linux.times"); w=$(median <"$work/wine.times")
echo "median: Linux $l s, Wine $w s, ratio $(awk -v a="$w" -v b="$l" 'BEGIN { printf "%.3f", a / b }') (held to 1.2)"
