# A virtual screen with a window manager for running the program unattended,
# and a person's way of answering its windows: real X input (xdotool) after a
# pause for reading. Source it, then call start_screen [WIDTHxHEIGHT]; the
# screen is stopped when the shell exits, before what the caller's own EXIT
# handler does (which stays, whether set before or through at_exit after).

# Runs COMMAND when the shell exits, before the EXIT handler set so far.
at_exit() {
  local added=$1
  eval "set -- $(trap -p EXIT)"
  # shellcheck disable=SC2064  # the handler is put together now, on purpose
  trap "$added${3:+; $3}" EXIT
}

# How long a person reads a window before answering it.
person_pause=1.5

start_screen() {
  local size=${1:-1024x768} fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  screen_pid=$!
  read -r display <"$fifo"
  rm -f "$fifo"
  export DISPLAY=":$display"
  local starts=0 status
  at_exit 'kill "${wm_pid:-}" "$screen_pid" 2>/dev/null || true'
  # The window manager is ready once it has claimed the screen (up to 30 s:
  # on a loaded machine it may take a while to start). One that ends before
  # it has is started again, at most three times.
  for _ in $(seq 300); do
    if ! kill -0 "$screen_pid" 2>/dev/null; then
      echo "the virtual screen $DISPLAY ended before the window manager claimed it" >&2
      return 1
    fi
    if [ -z "${wm_pid:-}" ] || ! kill -0 "$wm_pid" 2>/dev/null; then
      if [ -n "${wm_pid:-}" ]; then
        wait "$wm_pid" 2>/dev/null
        status=$?
        echo "the window manager on $DISPLAY ended with status $status before it claimed the screen" >&2
      fi
      [ "$starts" -ge 3 ] && break
      openbox >/dev/null 2>&1 &
      wm_pid=$!
      starts=$((starts + 1))
    fi
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  echo "the window manager did not start on $DISPLAY (started $starts times)" >&2
  return 1
}

# The ids of the visible windows named exactly $1, one a line.
windows_named() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true
}

# Prints the id of the first visible window named exactly $1 whose id is not
# among the ids $2... (windows answered already), waiting up to 30 s.
wait_for_window() {
  local name=$1 id old
  shift
  for _ in $(seq 300); do
    for id in $(windows_named "$name"); do
      for old in "$@"; do [ "$id" = "$old" ] && continue 2; done
      echo "$id"
      return 0
    done
    sleep 0.1
  done
  echo "no window named $name appeared" >&2
  return 1
}

# Waits up to $2 seconds (default 30) until window $1 is no longer visible.
wait_until_gone() {
  local id=$1 tenths=$((${2:-30} * 10))
  for _ in $(seq "$tenths"); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' || return 0
    sleep 0.1
  done
  echo "window $id is still up" >&2
  return 1
}

# True while window $1 is visible.
is_visible() {
  xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# As a person: reads window $1 for a while, brings it to the front and
# presses the keys $2... in it.
answer_with_keys() {
  local id=$1
  shift
  sleep "$person_pause"
  xdotool windowactivate --sync "$id"
  xdotool key --delay 120 "$@"
}

# The outer frame of window $1 on the screen: "LEFT TOP RIGHT BOTTOM".
outer_frame() {
  local x y w h l r t b
  read -r x y w h < <(xwininfo -id "$1" |
    awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
         /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x, y, w, h }')
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  echo "$((x - l)) $((y - t)) $((x + w + r)) $((y + h + b))"
}

# A Wayland desktop as Debian 13's GNOME gives one, without a screen: weston
# (headless) with XWayland for X programs, weston's own window manager for
# them. Exports WAYLAND_DISPLAY, DISPLAY (XWayland's, started by weston when
# the first X program connects) and the session's variables; stopped when the
# shell exits. Needs XDG_RUNTIME_DIR. Returns 77 where weston or Xwayland is
# missing.
start_wayland_session() {
  local socket log display
  command -v weston >/dev/null && command -v Xwayland >/dev/null || return 77
  socket=devcollect-wayland-$$
  log=$(mktemp)
  weston --backend=headless-backend.so --xwayland --socket="$socket" --width=1024 --height=768 \
    --log="$log" </dev/null >/dev/null 2>&1 &
  screen_pid=$!
  wm_pid=$screen_pid
  at_exit 'kill "$screen_pid" 2>/dev/null || true'
  for _ in $(seq 300); do
    display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$log")
    [ -n "$display" ] && [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
    kill -0 "$screen_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$display" ] || ! [ -S "$XDG_RUNTIME_DIR/$socket" ]; then
    echo "weston did not start:" >&2
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
  export WAYLAND_DISPLAY=$socket DISPLAY=$display XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
}
