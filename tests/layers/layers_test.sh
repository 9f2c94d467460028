#!/usr/bin/env bash
# The core's layers point down: a file outside the ui/ folders includes only its own folder and
# folders below it, so that no two folders include each other (see README, "The layers").
set -euo pipefail
src="$1/src"
declare -A rank=(
  [support]=0 [usbsim]=0
  [platform]=1 [production]=1
  [model]=2
  [image]=3 [options]=3
  [engine]=4
  [extensions]=5
  [board]=6 [project]=6 [tools]=6
  [run]=7 [sim]=7
  [cli]=8 [release]=8
)
status=0
while IFS= read -r file; do
  rel="${file#"$src"/}"
  folder="${rel%%/*}"
  [ -n "${rank[$folder]+x}" ] || continue
  while IFS= read -r included; do
    target="${included%%/*}"
    [ "$target" = "$folder" ] && continue
    if [ -z "${rank[$target]+x}" ] || [ "${rank[$target]}" -ge "${rank[$folder]}" ]; then
      echo "layers: $rel includes $included ($folder may include only the layers below it)"
      status=1
    fi
  done < <(sed -n 's/^#include "\([a-z]*\/[^"]*\)".*/\1/p' "$file")
done < <(find "$src" \( -name '*.cpp' -o -name '*.h' \) -not -path '*/ui/*' | sort)
# The pages (ui/ folders) take the window's toolkit from gui/, never the shell in app/, and gui/
# reaches neither.
while IFS= read -r file; do
  rel="${file#"$src"/}"
  if grep -q '^#include "app/' "$file"; then
    echo "layers: $rel includes the window's shell (app/); a page uses gui/"
    status=1
  fi
done < <(find "$src" \( -path '*/ui/*' -o -path "$src/gui/*" \) \( -name '*.cpp' -o -name '*.h' \) | sort)
exit $status
