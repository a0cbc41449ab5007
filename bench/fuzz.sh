#!/bin/sh
# Builds the fuzz targets with clang into build/fuzz and runs each for a given
# time, starting from its seeds (bench/fuzz/seeds/<target>) and keeping the
# corpus it grows in build/fuzz/corpus/<target>.
#
#   bench/fuzz.sh SECONDS [TARGET...]      (targets: all when none is named)
#
# Per target it prints the runs, execs/s and coverage of the run and each
# finding (crash, leak, timeout, out-of-memory) with the file holding its
# input; the exit status is 1 when any target had a finding. A run's whole
# output is in build/fuzz/logs/<target>.log. JOBS (default 1) targets run at a
# time, niced; TIMEOUT (default 10) is the seconds after which one input counts
# as a hang.
set -eu

if [ $# -lt 1 ]; then
    echo "usage: $0 SECONDS [TARGET...]" >&2
    exit 2
fi
seconds=$1
shift
src=$(cd "$(dirname "$0")/.." && pwd)
tree=$src/build/fuzz
all="frame_receiver log_file track_image command_line gpx_file nmea_file"
targets=${*:-$all}
jobs=${JOBS:-1}
timeout=${TIMEOUT:-10}

# What the build needs: clang 14 with its runtime libraries (libFuzzer, the sanitizers).
need=""
command -v clang++-14 >/dev/null || need="$need clang-14"
[ -n "$(ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a 2>/dev/null)" ] || need="$need libclang-rt-14-dev"
command -v llvm-symbolizer-14 >/dev/null || need="$need llvm-14"
if [ -n "$need" ]; then
    echo "installing:$need"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update
    $sudo apt-get install -y $need
fi

launcher=""
command -v ccache >/dev/null && launcher=-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake -S "$src" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-14 $launcher \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
    -DZR45_FUZZ=ON -DBUILD_TESTING=OFF -DZR45_BENCHMARKS=OFF >/dev/null
programs=""
for t in $targets; do
    programs="$programs fuzz_$t"
done
cmake --build "$tree" --target $programs

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-14
mkdir -p "$tree/logs" "$tree/findings"

# The size of an input: a log of a few hundred records, a track image of a few
# hundred points, a command line of a few dozen words.
max_len() {
    case $1 in
        log_file) echo 8256 ;;
        track_image) echo 16384 ;;
        *) echo 4096 ;;
    esac
}

run_one() {
    t=$1
    corpus=$tree/corpus/$t
    mkdir -p "$corpus" "$tree/findings/$t"
    nice "$tree/bench/fuzz/fuzz_$t" "$corpus" "$src/bench/fuzz/seeds/$t" \
        -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -max_len="$(max_len "$t")" \
        -print_final_stats=1 -artifact_prefix="$tree/findings/$t/" >"$tree/logs/$t.log" 2>&1 || true
}

summary() {
    t=$1
    log=$tree/logs/$t.log
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
    printf '%-16s runs %s, %s execs/s, cov %s, ft %s\n' "$t" "${runs:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}"
    found=0
    for f in $(grep -o 'Test unit written to [^ ]*' "$log" | sed 's/Test unit written to //'); do
        kind=$(basename "$f" | cut -d- -f1)
        printf '  finding: %s %s\n' "$kind" "$f"
        found=1
    done
    if [ $found -eq 0 ] && grep -q 'ERROR: libFuzzer\|ERROR: AddressSanitizer\|runtime error:' "$log"; then
        echo "  finding without an input file: see $log"
        found=1
    fi
    return $found
}

set -- $targets
status=0
while [ $# -gt 0 ]; do
    batch=""
    n=0
    while [ $# -gt 0 ] && [ $n -lt "$jobs" ]; do
        run_one "$1" &
        batch="$batch $1"
        n=$((n + 1))
        shift
    done
    wait
    for t in $batch; do
        summary "$t" || status=1
    done
done
exit $status
