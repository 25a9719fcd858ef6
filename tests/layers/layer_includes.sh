#!/usr/bin/env bash
# layer_includes.sh PLATFORM_DIR: the platform's layers include one another's
# public headers only. A layer's library finds every layer's implementation
# headers (its include root is PLATFORM_DIR), so this reads each source of
# each layer and fails, naming the file and line, on an include of another
# layer's header that is not in that layer's include or stand_in folder.
set -uo pipefail
platform=$1
cd "$platform" || exit 1
status=0
for layer_dir in */; do
  layer=${layer_dir%/}
  while IFS=: read -r file line text; do
    name=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$text")
    other=${name%%/*}
    [ "$other" != "$name" ] && [ "$other" != "$layer" ] && [ -d "$other" ] || continue
    if [ ! -f "$other/include/$name" ] && [ ! -f "$other/stand_in/$name" ]; then
      echo "$file:$line: includes \"$name\", which is not a public header of the layer $other"
      status=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$layer" --include='*.h' --include='*.cpp')
done
[ "$status" -eq 0 ] && echo "every layer includes only the others' public headers"
exit "$status"
