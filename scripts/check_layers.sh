#!/usr/bin/env bash
# Lists every include that reaches from a folder to one it may not use (a
# higher layer, or a front end beside it) and fails when there is any. The
# build refuses most of them already (a folder's library sees only the
# headers of what it links); this names them all at once, with file and line.
set -euo pipefail
cd "$(dirname "$0")/.."

# What each folder may include, bottom to top (README, "Layout").
declare -A may=(
  [link]="link"
  [model]="link model"
  [analysis]="link model analysis"
  [core]="link model analysis core"
  [connection]="link model analysis core connection"
  [log]="link model analysis core connection log"
  [service]="link model analysis core connection log service"
  [content]="link model analysis core connection log service content"
  [logbook]="link model analysis core connection log logbook"
  [sim]="link model analysis sim"
  [app]="link model analysis core connection log service content logbook app"
  [cli]="link model analysis core connection log service content logbook app cli"
  [host]="host"
)
folders=" ${!may[*]} "

found=0
checked=0
for folder in "${!may[@]}"; do
  [ -d "$folder" ] || continue
  allowed=" ${may[$folder]} host "  # every folder may use the operating system's pieces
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
