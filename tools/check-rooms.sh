#!/usr/bin/env bash
# Fails when a file of src/quorrel includes a header of a room it may not include, naming the file and
# the include. Headers are found by their plain names in the rooms' folders; tests are held to the rules
# of the room they sit in (tests/<room>/), and may also include the shell, to set up what start-up sets
# up. The rules are those of src/quorrel/README.md.
set -euo pipefail
cd "$(dirname "$0")/../src/quorrel"

# room: the rooms it may include besides its own
declare -A may=(
  [shell]="canvas tools panels simulation dialogs menus"
  [menus]="canvas tools panels simulation dialogs"
  [simulation]="canvas tools panels dialogs"
  [panels]="canvas tools dialogs"
  [tools]="canvas dialogs"
  [dialogs]="canvas"
  [canvas]="tools"
)

declare -A room_of
for room in "${!may[@]}"; do
  for header in "$room"/*.h; do
    [[ -e $header ]] && room_of[$(basename "$header")]=$room
  done
done

status=0
for room in "${!may[@]}"; do
  for file in "$room"/*.{h,cpp} tests/"$room"/*.{h,cpp}; do
    [[ -e $file ]] || continue
    allowed=" ${may[$room]} "
    [[ $file == tests/* ]] && allowed+="shell "
    while IFS= read -r header; do
      other=${room_of[$header]:-}
      [[ -z $other || $other == "$room" || $allowed == *" $other "* ]] && continue
      echo "rooms: src/quorrel/$file includes \"$header\" of $other, which $room may not include"
      status=1
    done < <(sed -n 's/^#include "\([^"/]*\)".*/\1/p' "$file")
  done
done
exit "$status"
