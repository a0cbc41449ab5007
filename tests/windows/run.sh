#!/usr/bin/env bash
# zr45.exe under Wine against zr45sim's pseudo-terminal, checked against the
# Linux zr45 on the same device and files:
#   bash tests/windows/run.sh [LINUX_BUILD [WINDOWS_BUILD]]   (build, build/windows)
# The terminal is COM5 through a link in a Wine prefix of the test's own
# (never the registry's Wine\Ports key, which Wine rewrites at every start);
# one wineserver serves the whole run. Ends with "N passed, N failed".
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
linux=$(cd "${1:-$top/build}" && pwd)
win=$(cd "${2:-$top/build/windows}" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/zr45-wine.XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config XDG_CACHE_HOME=$work/home/cache
export ZR45_LOGBOOK=   # the Windows default is checked; the Linux side gets --logbook
mkdir -p "$HOME" "$work/linux" "$work/win" "$work/drive"
sim_pid=
cleanup() {
  [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null
  wineserver -k >/dev/null 2>&1
  [[ -n ${ZR45_KEEP:-} ]] || rm -rf "$work"
}
trap cleanup EXIT

passed=0 failed=0
pass() { passed=$((passed + 1)); echo "ok: $1"; }
fail() { failed=$((failed + 1)); echo "FAILED: $1"; }
# check NAME COMMAND...: passes when the command succeeds.
check() { local name=$1; shift; if "$@"; then pass "$name"; else fail "$name"; fi; }
same_file() { cmp -s "$1" "$2" || { echo "  $1 and $2 differ"; return 1; }; }
# The same lines, a CR before a line feed allowed.
same_lines() { diff <(tr -d '\r' <"$1") <(tr -d '\r' <"$2") >"$work/diff" || { head -n 20 "$work/diff"; return 1; }; }

exe=$win/zr45.exe
# zr45.exe in the folder given, its output into OUT, its status into $status.
winrun() { local dir=$1 out=$2; shift 2; (cd "$dir" && wine "$exe" "$@") >"$out" 2>"$out.err"; status=$?; }

# GPSBabel is a stand-in that records its arguments and writes after a delay.
export WINEPATH="Z:${win//\//\\}\\standin" ZR45_STANDIN_LOG="Z:${work//\//\\}\\standin.log" ZR45_STANDIN_DELAY_MS=300

wineboot -i >/dev/null 2>&1
# A drive letter linked to a folder; Wine's drives are taken as its server starts.
ln -sfn "$work/drive" "$WINEPREFIX/dosdevices/q:"
wineserver -k >/dev/null 2>&1
wineserver -p >/dev/null 2>&1   # kept until the end: a program then starts in milliseconds
# The drive C: user folders as Wine makes them.
local_app_data=$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')

# The simulated device; its first line is its terminal's path.
exec {sim_fd}< <(exec "$linux/zr45sim" --sessions 2 --points 6000)
sim_pid=$!
read -r pty <&"$sim_fd"
cat <&"$sim_fd" >/dev/null &   # whatever else it prints never fills the pipe
ln -sfn "$pty" "$WINEPREFIX/dosdevices/com5"

# The device: the Linux zr45 first, then zr45.exe on the same simulator.
(cd "$work/linux" && "$linux/zr45" -y --logbook "$work/linux/logbook.sqlite" -p "$pty" download-log ride.sbp \
  >download.out 2>&1)
check "Linux zr45 downloads the reference log" test -s "$work/linux/ride.sbp"
winrun "$work/win" "$work/win/device.out" -y -p COM5 show-identity show-settings download-log ride.sbp
check "connect, show-identity, show-settings, download-log on COM5 (exit 0)" test "$status" = 0
check "the identity and settings lines" grep -q "^SCROLL_SEC=" "$work/win/device.out"
check "Device disconnected. ends the run" sh -c "tail -n1 '$work/win/device.out' | tr -d '\r' | grep -qx 'Device disconnected.'"
check "download-log: the file byte for byte the Linux zr45's" same_file "$work/linux/ride.sbp" "$work/win/ride.sbp"

# Conversions and analyses of the same file.
# The name a file was given, in whatever case: FOLDER NAME.
named() { echo "$1/$(ls "$1" | grep -ix "$2")"; }
(cd "$work/linux" && "$linux/zr45" convert ride.sbp --gpx --plt --csv >convert.out 2>&1)
winrun "$work/win" "$work/win/convert.out" convert ride.sbp --gpx --plt --csv
check "convert (exit 0)" test "$status" = 0
for f in ride.nmea ride.plt ride.csv; do
  check "convert: $f byte for byte" same_file "$(named "$work/linux" $f)" "$(named "$work/win" $f)"
done
for action in sessions results turns runs; do
  "$linux/zr45" "$action" "$work/linux/ride.sbp" --unit kmh >"$work/linux/$action.out" 2>&1
  winrun "$work/win" "$work/win/$action.out" "$action" ride.sbp --unit kmh
  check "$action: the same lines" same_lines "$work/linux/$action.out" "$work/win/$action.out"
done

# A name with letters beyond ASCII, on the command line and on the disk.
cp "$work/win/ride.sbp" "$work/win/Fahrt Müller.sbp"
winrun "$work/win" "$work/win/umlaut.out" results "Fahrt Müller.sbp" --unit kmh
check "results of 'Fahrt Müller.sbp'" same_lines "$work/linux/results.out" "$work/win/umlaut.out"
winrun "$work/win" "$work/win/umlaut-convert.out" convert "Fahrt Müller.sbp" --plt
check "convert 'Fahrt Müller.sbp' makes 'Fahrt Müller.plt'" same_file "$(named "$work/linux" ride.plt)" \
  "$(named "$work/win" 'Fahrt Müller.plt')"

# The logbook: the Windows default under %LOCALAPPDATA%, and a path named the Windows way.
winrun "$work/win" "$work/win/logbook.out" logbook-add ride.sbp
check "logbook-add (exit 0)" test "$status" = 0
book=$WINEPREFIX/drive_c/${local_app_data#C:\\}
book=${book//\\//}/zr45/logbook.sqlite
check "the logbook is %LOCALAPPDATA%\\zr45\\logbook.sqlite" test -s "$book"
winrun "$work/win" "$work/win/logbook-c.out" --logbook 'C:\zr45 books\Bücher.sqlite' logbook-add ride.sbp
check "--logbook 'C:\\zr45 books\\Bücher.sqlite'" test -s "$WINEPREFIX/drive_c/zr45 books/Bücher.sqlite"
"$linux/zr45" --logbook "$work/linux/logbook.sqlite" logbook-add "$work/linux/ride.sbp" >/dev/null 2>&1
"$linux/zr45" --logbook "$work/linux/logbook.sqlite" logbook --unit kmh >"$work/linux/logbook-list.out" 2>&1
winrun "$work/win" "$work/win/logbook-list.out" logbook --unit kmh
check "logbook: the same list" same_lines "$work/linux/logbook-list.out" "$work/win/logbook-list.out"

# Files that stay: an existing one answered No, a folder never replaced.
printf 'older\n' >"$work/win/table.csv"
winrun "$work/win" "$work/win/kept.out" -n load ride.sbp csv table.csv
check "an existing file answered No: exit 1" test "$status" = 1
check "an existing file answered No: kept as it was" sh -c "printf 'older\n' | cmp -s - '$work/win/table.csv'"
check "an existing file answered No: the line says so" grep -q "table.csv kept: not overwritten" "$work/win/kept.out"
mkdir -p "$work/win/folder.csv"
winrun "$work/win" "$work/win/folder.out" -y load ride.sbp csv folder.csv
check "a folder is never replaced: exit 1" test "$status" = 1
check "a folder is never replaced: still a folder" test -d "$work/win/folder.csv"
check "no temporary left behind" sh -c "! ls -A '$work/win' | grep -q '^\.'"

# GPSBabel: started with each argument whole, two runs waited for together.
winrun "$work/win" "$work/win/gpx.out" convert "Fahrt Müller.sbp" --gpx --kml
check "convert --gpx --kml through gpsbabel.exe (exit 0)" test "$status" = 0
nmea=$(basename "$(named "$work/win" 'Fahrt Müller.nmea')")
check "the GPX is the stand-in's, written after its wait" \
  grep -qx "stand-in: $nmea as gpx" "$(named "$work/win" 'Fahrt Müller.gpx')"
check "the KML too (two runs waited for)" grep -q "^stand-in: $nmea as kml" "$(named "$work/win" 'Fahrt Müller.kml')"
check "gpsbabel.exe got the name with its blank and umlaut as one argument" \
  sh -c "grep -cx '<$nmea>' '$work/standin.log' | grep -qx 2"

# Nothing zr45.exe started outlives it: GPSBabel waits for ever here, and
# ends with zr45.exe when that is killed (its job object).
cp "$work/win/ride.sbp" "$work/win/jobtest.sbp"
(cd "$work/win" && ZR45_STANDIN_DELAY_MS=3600000 wine "$exe" convert jobtest.sbp --gpx >job.out 2>&1 &)
for _ in $(seq 300); do grep -qix '<jobtest.nmea>' "$work/standin.log" 2>/dev/null && break; sleep 0.1; done
standin_running() { pgrep -f 'jobtest\.NMEA' >/dev/null; }
check "gpsbabel.exe runs while zr45.exe waits for it" standin_running
wine taskkill /f /im zr45.exe >/dev/null 2>&1
gone=no
for _ in $(seq 300); do standin_running || { gone=yes; break; }; sleep 0.1; done
check "gpsbabel.exe ends with zr45.exe when that is killed" test $gone = yes

# The port list from a table the test writes into the prefix's registry.
for n in 10 2 33; do
  wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v "\\Device\\Zr45Test$n" /t REG_SZ /d "COM$n" /f >/dev/null 2>&1
done
winrun "$work/win" "$work/win/ports.out" ports
tr -d '\r' <"$work/win/ports.out" >"$work/win/ports.txt"
check "ports lists the registry's table" sh -c "grep -qx COM2 '$work/win/ports.txt' && grep -qx COM10 '$work/win/ports.txt' && grep -qx COM33 '$work/win/ports.txt'"
check "ports: COMn in number order" sh -c "sed 's/^COM//' '$work/win/ports.txt' | sort -n -c"

# detect-drive against a drive letter linked to a folder.
cp "$work/win/ride.sbp" "$work/drive/GPSLOG.SBP"
# Wine's drives answer no vendor or product, so the drive holding the file is
# not taken for the device's: the run goes over the letters and says so.
winrun "$work/win" "$work/win/drive.out" detect-drive
check "detect-drive runs over the drive letters (exit 1: no device's drive)" test "$status" = 1
check "detect-drive says no device drive holds a log" grep -q "No device drive holds a log file" "$work/win/drive.out"

# The unit tests that touch no POSIX piece, and host/'s Windows tests.
if [[ -x $win/tests/windows/zr45_windows_tests.exe ]]; then
  # Left out: the FIT readers need the real GPSBabel; the other names a Linux path.
  (cd "$work" && ZR45_TEST_DRIVE=Q wine "$win/tests/windows/zr45_windows_tests.exe" --gtest_brief=1 \
     --gtest_filter='-TrackReaders.FitThroughGpsbabel:TrackReaders.AFitFileOfLocationsNamesItselfAndWhatItHolds:TrackReaders.AFiveHertzRideGivesTheSameResultsAsItsLogNmeaGpxAndFit:Paths/CsvExportFailure.SaysWhetherCreatingOrWritingFailed/under_a_file') \
    >"$work/unit.out" 2>&1
  status=$?
  tail -n 5 "$work/unit.out" | tr -d '\r'
  check "the unit tests under Wine" test "$status" = 0
fi

echo "$passed passed, $failed failed"
((failed == 0))
