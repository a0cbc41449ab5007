#!/usr/bin/env bash
# Lists every include that reaches from a folder to one it may not use (a
# higher layer, or a front end beside it) and fails when there is any. The
# build refuses most of them already (a folder's library sees only the
# headers of what it links); this names them all at once, with file and line.
set -euo pipefail
cd "$(dirname "$0")/.."

# What each folder may include, bottom to top (README, "Layout"). host/ is
# what talks to the operating system: it includes nothing of ours and every
# folder may include it. app/ is the window: no folder but itself includes it.
declare -A may=(
  [host]="host"
  [link]="host link"
  [model]="host link model"
  [analysis]="host link model analysis"
  [tracks]="host link model analysis tracks"
  [core]="host link model analysis core"
  [connection]="host link model analysis core connection"
  [log]="host link model analysis tracks core connection log"
  [service]="host link model analysis tracks core connection log service"
  [content]="host link model analysis tracks core connection log service content"
  [logbook]="host link model analysis tracks core connection log logbook"
  [sim]="host link model analysis sim"
  [app]="host link model analysis tracks core connection log service content logbook app"
  [cli]="host link model analysis tracks core connection log service content logbook cli"
)
folders=" ${!may[*]} "

found=0
checked=0
for folder in "${!may[@]}"; do
  [ -d "$folder" ] || continue
  allowed=" ${may[$folder]} "
  while IFS=: read -r file line text; do
    [ -n "$file" ] || continue
    target=${text#*\"}
    target=${target%%/*}
    checked=$((checked + 1))
    # Only our own folders count; "fixture.h", <QWidget> and the like do not.
    [[ $folders == *" $target "* ]] || continue
    if [[ $allowed != *" $target "* ]]; then
      echo "$file:$line: $folder/ includes $target/: ${text#\#include }"
      found=$((found + 1))
    fi
  done < <(grep -n -H -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$folder"/*.h "$folder"/*.cpp 2>/dev/null || true)
done

if ((found)); then
  echo "check_layers: $found include(s) reach above their layer"
  exit 1
fi
echo "check_layers: $checked includes, none reaches above its layer"
# The front ends: the folders that no other folder may include.
tops=()
for folder in $(printf '%s\n' "${!may[@]}" | sort); do
  users=0
  for other in "${!may[@]}"; do
    [[ $other != "$folder" && " ${may[$other]} " == *" $folder "* ]] && users=$((users + 1))
  done
  ((users)) || tops+=("$folder/")
done
echo "check_layers: included by no other folder: ${tops[*]}"
