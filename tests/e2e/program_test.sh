#!/usr/bin/env bash
# The built program as a user runs it: on a virtual screen with a window
# manager, the button pressed with the mouse, the final box read and closed
# with Enter, the copies checked in the result folder, the window closed with
# Alt+F4. It is started with Qt's own options on its command line, which it
# must not take: it takes no command line.
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/screen.sh"

work=$(mktemp -d)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
"$here/../../scripts/make-demo-drives" "$work/xdg/devcollect/drives"
start_screen
at_exit 'kill ${app:-} 2>/dev/null || true'

XDG_DATA_HOME=$work/xdg "$program" -qwindowtitle Hacked -name other -platform offscreen -reverse & app=$!
window=$(wait_for_window Form1)
xdotool windowactivate --sync "$window"
sleep "$person_pause"
class=$(xprop -id "$window" WM_CLASS)
if [ "${class#WM_CLASS(STRING) = \"devcollect\", }" = "$class" ]; then
  echo "the main window's class is not the program's own: $class" >&2
  exit 1
fi
frame=$(outer_frame "$window")
if [ "$frame" != "192 114 762 654" ]; then
  echo "the main window's outer frame is $frame, not 570 by 540 at 192,114" >&2
  exit 1
fi
# Button1 stands at 472,464 in the client area, 75 by 25 pixels.
xdotool mousemove --window "$window" 509 476 click 1
box=$(wait_for_window devcollect)
sleep "$person_pause"
# Centred on the screen (1024 by 768) with the window manager's frame counted.
read -r left top right bottom < <(outer_frame "$box")
if [ $((left + right - 1024)) -lt -1 ] || [ $((left + right - 1024)) -gt 1 ] ||
  [ $((top + bottom - 768)) -lt -1 ] || [ $((top + bottom - 768)) -gt 1 ]; then
  echo "the final box's outer frame $left,$top to $right,$bottom is not centred on the screen" >&2
  exit 1
fi
answer_with_keys "$box" Return

result=$work/xdg/devcollect/drives/c/Result
for folder in 그래픽 사운드 네트워크 메인보드; do
  # The copy must be complete before the final box shows, and the same as its source.
  diff -r "$work/xdg/devcollect/drives/d/드라이버/$folder" "$result/$folder"
done

sleep "$person_pause"
xdotool windowactivate --sync "$window" key alt+F4
status=0
wait "$app" || status=$?
app=""
if [ "$status" -ne 0 ]; then
  echo "the program ended with status $status" >&2
  exit 1
fi
echo "program end to end: ok"
