#!/usr/bin/env bash
# `cmake --install` into a fresh prefix, as an administrator runs it: exactly
# the program, its desktop entry, its hicolor icons and its AppStream metadata
# land there; the desktop's validators accept the entry and the metadata;
# each icon is MAINICON at its size; and the installed program, started by the
# entry's Exec line, opens Form1 with the window class that the entry's
# StartupWMClass names, so the desktop ties the window to its entry.
#   install_test.sh BUILD_DIR APP_ID MAINICON
set -euo pipefail
build=$1 id=$2 mainicon=$3
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
# cmake --install rewrites the build's install_manifest.txt, which lists what
# a person's own install put where: keep theirs.
manifest=$build/install_manifest.txt
[ ! -f "$manifest" ] || cp -p "$manifest" "$work/manifest"
cleanup() {
  if [ -f "$work/manifest" ]; then cp -p "$work/manifest" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$work"
}
trap cleanup EXIT
prefix=$work/prefix
fail() {
  echo "install: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install failed"; }

sizes=(16 32 48 256)
{
  echo bin/devcollect
  echo "share/applications/$id.desktop"
  for size in "${sizes[@]}"; do echo "share/icons/hicolor/${size}x$size/apps/$id.png"; done
  echo "share/metainfo/$id.metainfo.xml"
} | sort >"$work/expected"
(cd "$prefix" && find . \! -type d | sed 's|^\./||' | sort) >"$work/installed"
diff "$work/expected" "$work/installed" || fail "the installed files are not the expected ones (< expected, > installed)"
[ -x "$prefix/bin/devcollect" ] || fail "bin/devcollect is not executable"

entry=$prefix/share/applications/$id.desktop
report=$(desktop-file-validate "$entry" 2>&1) || true
[ -z "$report" ] || fail "desktop-file-validate: $report"
# The metadata passes as Debian's tools take it: no error and no warning
# (infos and pedantic hints are advice). validate-tree also checks that the
# metadata's launchable entry is installed beside it. Where the build names no
# homepage, the metadata must say why, and only then is appstream 1.0's
# warning about it (url-homepage-missing; 0.16 has none) let through.
metainfo=$prefix/share/metainfo/$id.metainfo.xml
allowed='^$'
if ! grep -q '<url type="homepage">' "$metainfo"; then
  grep -q '<!-- No homepage: .* -->' "$metainfo" || fail "the metadata has no homepage and does not say why"
  allowed=' url-homepage-missing$'
fi
status=0
appstreamcli validate-tree --no-net "$prefix" >"$work/appstream.log" 2>&1 || status=$?
problems=$(grep -E '^ *[EW]: ' "$work/appstream.log" | grep -vE "$allowed" || true)
if [ -n "$problems" ] || { [ "$status" -ne 0 ] && ! grep -qE '^ *[EW]: ' "$work/appstream.log"; }; then
  cat "$work/appstream.log"
  fail "appstreamcli found errors or warnings (status $status)"
fi

source "$here/desktop_entry.sh"
[ "$(entry_value "$entry" Icon)" = "$id" ] || fail "the entry's Icon is not $id, the name of the icons"

# ImageMagick decodes MAINICON and scales it by averaging the pixels each output
# pixel covers; our icons must match it to rounding (1%), transparency included.
for size in "${sizes[@]}"; do
  icon=$prefix/share/icons/hicolor/${size}x$size/apps/$id.png
  # ImageMagick 7 (Debian 13) adds the number of channels: "srgba 4.0".
  format=$(identify -format '%m %w %h %[channels]' "$icon" | sed 's/ [0-9.]*$//')
  [ "$format" = "PNG $size $size srgba" ] || fail "the ${size}x$size icon is \"$format\", not a $size by $size PNG with alpha"
  convert "$mainicon" -scale "${size}x$size" "$work/reference.png"
  differing=$(compare -fuzz 1% -metric AE "$work/reference.png" "$icon" null: 2>&1) || true
  [ "$differing" = 0 ] || fail "the ${size}x$size icon differs from MAINICON in $differing pixels"
done

source "$here/../e2e/screen.sh"
start_screen
read -ra exec_line <<<"$(entry_value "$entry" Exec)"
PATH=$prefix/bin:$PATH XDG_DATA_HOME=$work/xdg "${exec_line[@]}" >"$work/program.log" 2>&1 & app=$!
window=$(wait_for_window Form1) || fail "the entry's Exec line \"${exec_line[*]}\" showed no Form1"
[ "$(readlink "/proc/$(xdotool getwindowpid "$window")/exe")" = "$prefix/bin/devcollect" ] ||
  fail "Form1 is not the installed program's window"
window_matches_entry "$window" "$entry" || fail "the desktop cannot tie the window to its entry"
# Closed as a person closes it, once they have seen it; bounded, so that a
# close that never arrives fails the test instead of holding it until its
# time runs out.
sleep "$person_pause"
timeout 20 xdotool windowactivate --sync "$window" key alt+F4 || fail "Form1 could not be activated and closed"
for _ in $(seq 200); do
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$app" 2>/dev/null; then
  kill "$app"
  cat "$work/program.log" >&2
  fail "the installed program did not end within 20 s of Alt+F4"
fi
wait "$app" || { status=$?; cat "$work/program.log" >&2; fail "the installed program ended with status $status"; }
echo "install: ok"
