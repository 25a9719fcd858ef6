#!/usr/bin/env bash
# The built program as a user runs it: on a virtual screen with a window
# manager, the button pressed with the mouse, the final box read and closed
# with Enter, the copies checked in the result folder, the window closed with
# Alt+F4.
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/screen.sh"

work=$(mktemp -d)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
"$here/../../scripts/make-demo-drives" "$work/xdg/devcollect/drives"
start_screen
trap 'kill "$wm_pid" "$screen_pid" 2>/dev/null || true; cleanup' EXIT

XDG_DATA_HOME=$work/xdg "$program" & app=$!
window=$(wait_for_window Form1)
xdotool windowactivate --sync "$window"
sleep "$person_pause"
frame=$(outer_frame "$window")
if [ "$frame" != "192 114 762 654" ]; then
  echo "the main window's outer frame is $frame, not 570 by 540 at 192,114" >&2
  exit 1
fi
# Button1 stands at 472,464 in the client area, 75 by 25 pixels.
xdotool mousemove --window "$window" 509 476 click 1
box=$(wait_for_window devcollect)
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
if [ "$status" -ne 0 ]; then
  echo "the program ended with status $status" >&2
  exit 1
fi
echo "program end to end: ok"
