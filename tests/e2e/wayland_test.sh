#!/usr/bin/env bash
# The program in a Wayland session as Debian 13's GNOME gives one (weston,
# headless, with XWayland; the session's variables say wayland and GNOME),
# one row at a time:
#   x11_preferred           Qt's Wayland platform at hand: the program still
#                           takes X11, through XWayland, and Form1 is an X
#                           window there
#   without_qt_wayland      no Wayland platform (as without qt6-wayland): the
#                           same
#   users_choice_wayland    QT_QPA_PLATFORM=wayland, the user's own choice:
#                           Form1 is a Wayland window and none on XWayland
#                           (skipped, status 77, without Qt's Wayland platform)
#   wayland_test.sh ROW PROGRAM QT_PLUGIN_DIR
# Weston's headless backend has no seat, so nothing, xdotool included, can
# give these windows input: the runs themselves are the person rows' (X11),
# and these rows check the start and which window system the program took.
set -euo pipefail
row=${1:?usage: wayland_test.sh ROW PROGRAM QT_PLUGIN_DIR}
program=$(realpath "${2:?usage: wayland_test.sh ROW PROGRAM QT_PLUGIN_DIR}")
plugins=${3:?usage: wayland_test.sh ROW PROGRAM QT_PLUGIN_DIR}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/screen.sh"

skip() {
  echo "skipped: $*"
  exit 77
}
fail() {
  echo "FAILED ($row): $*" >&2
  [ -s "$work/program.log" ] && grep -v '^\[' "$work/program.log" | sed 's/^/  program: /' | head -40 >&2
  exit 1
}
work=$(mktemp -d)
on_exit() {
  set +e
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
  rm -rf "$work"
}
trap on_exit EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime XDG_DATA_HOME=$work/xdg HOME=$work
unset QT_QPA_PLATFORM
wayland_platform=0
[ ! -e "$plugins/platforms/libqwayland-generic.so" ] || wayland_platform=1

# The program without Qt's Wayland platform, as on a system without
# qt6-wayland: a copy of it whose qt.conf names a plugin folder that has every
# plugin of Qt's but the Wayland platforms.
without_wayland_platform() {
  local dir
  mkdir -p "$work/bin" "$work/plugins/platforms"
  cp "$program" "$work/bin/"
  program=$work/bin/$(basename "$program")
  for dir in "$plugins"/*; do
    [ "$(basename "$dir")" = platforms ] || ln -s "$dir" "$work/plugins/"
  done
  for dir in "$plugins"/platforms/*; do
    case $(basename "$dir") in libqwayland*) ;; *) ln -s "$dir" "$work/plugins/platforms/" ;; esac
  done
  printf '[Paths]\nPlugins=%s\n' "$work/plugins" >"$work/bin/qt.conf"
}

# Starts the program; with WAYLAND_DEBUG its Wayland requests go to its log.
start_program() {
  "$program" >"$work/program.log" 2>&1 &
  app=$!
}

session=0
start_wayland_session || session=$?
[ "$session" -ne 77 ] || skip "weston or Xwayland is not installed (scripts/setup installs them)"
[ "$session" -eq 0 ] || fail "no Wayland session"
case $row in
  x11_preferred | without_qt_wayland)
    if [ "$row" = without_qt_wayland ]; then
      without_wayland_platform
    elif [ "$wayland_platform" -eq 0 ]; then
      skip "Qt's Wayland platform is not installed (qt6-wayland)"
    fi
    start_program
    form=$(wait_for_window Form1) || fail "no Form1 on XWayland ($DISPLAY)"
    kill -0 "$app" 2>/dev/null || fail "the program ended"
    [ "$(xdotool getwindowpid "$form")" = "$app" ] || fail "Form1 on XWayland is not the program's"
    ;;

  users_choice_wayland)
    [ "$wayland_platform" -eq 1 ] || skip "Qt's Wayland platform is not installed (qt6-wayland)"
    export QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client
    start_program
    for _ in $(seq 300); do
      grep -q 'xdg_toplevel[@#][0-9]*\.set_title("Form1")' "$work/program.log" && break
      kill -0 "$app" 2>/dev/null || fail "the program ended"
      sleep 0.1
    done
    grep -q 'xdg_toplevel[@#][0-9]*\.set_title("Form1")' "$work/program.log" || fail "no Wayland window Form1"
    [ -z "$(windows_named Form1)" ] || fail "Form1 is on XWayland, against the user's QT_QPA_PLATFORM"
    ;;

  *)
    echo "unknown row $row" >&2
    exit 2
    ;;
esac
echo "$row: ok"
