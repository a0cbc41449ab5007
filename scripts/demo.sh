#!/usr/bin/env bash
# The main job against a simulated device: builds, starts zr45sim on a
# pseudo-terminal and runs the command line against it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

sim_out=$(mktemp)
# Two rides of 75 minutes of the generated session, two hours apart: each
# long enough for the best hour.
./build/zr45sim --firmware "V1.2G" --sessions 2 --points 9000 >"$sim_out" &
sim_pid=$!
trap 'kill $sim_pid 2>/dev/null || true; rm -f "$sim_out"' EXIT
for _ in $(seq 50); do [ -s "$sim_out" ] && break; sleep 0.1; done
port=$(head -n1 "$sim_out")
echo "Simulated ZR45 on $port"

work=${ZR45_DEMO_DIR:-$PWD/demo-output}
mkdir -p "$work"
# With a display, the window opens on the simulated device first; close it to go on.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Opening the window on $port (close it to continue)"
  ./build/zr45util --port "$port"
fi
# --yes: a second run replaces the log file of the first.
./build/zr45 --yes --port "$port" --dir "$work" connect settings download-log ride.sbp disconnect
# The downloaded log in every format (GPX and KML through GPSBabel), then the files made.
./build/zr45 --dir "$work" convert ride.sbp --gpx --kml --plt --csv
echo "Files made in $work:"
(cd "$work" && ls -l ride.*)
# Last, the rides in it and how fast each was.
echo "Sessions of ride.sbp:"
./build/zr45 --dir "$work" sessions ride.sbp
echo "Speed results of ride.sbp, the five best of each, ride by ride:"
./build/zr45 --dir "$work" results ride.sbp --top 5
echo "Turns and runs of the second ride:"
./build/zr45 --dir "$work" turns ride.sbp --session 2
./build/zr45 --dir "$work" runs ride.sbp --session 2
