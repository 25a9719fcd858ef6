#!/usr/bin/env bash
# The built program used as a person uses it, one row of cases at a time: on
# a virtual screen with a window manager, every window answered with real X
# input (keys to the window in front, clicks on the button's place) after
# reading it for 1.5 s.
#   person_test.sh ROW PROGRAM
# Rows:
#   missing_folder       a folder path that does not exist: the copy's error
#                        window (not covered by the progress window), then
#                        "Copy Failed", then the final box
#   unreadable_try_again an unreadable file, made readable, then Try Again
#   unreadable_skip      an unreadable file skipped
#   unreadable_cancel    the copy cancelled at an unreadable file
#   unreadable_same_for_the_rest
#                        three unreadable files, one question: Skip with
#                        "이후 항목에도 같은 선택 적용" ticked
#   alt_f4_during_a_run  Alt+F4 at once and later in a run: the window stays,
#                        the run ends normally, then Alt+F4 ends the program
#   cancel_a_large_copy  Cancel in the progress window of a large copy: it
#                        stops, and no file stands half-written under its name
#   scale_1_25, scale_2  QT_SCALE_FACTOR 1.25 on 1024x768 and 2 on 1280x1024:
#                        the window lies wholly on the screen, Button1 works
#   return_held_on_the_button
#                        Return held down 1.5 s to start a run: the key's
#                        repeats reach the progress window that comes up
#                        under it, and must not cancel the copy
#   escape_held_on_a_question
#                        Escape held down 1.5 s on a question: it cancels
#                        that copy, and its repeats must not close the
#                        "Copy Failed" box that comes up under it unread
#   no_thread_left       the user may start no more processes or threads
#                        once the window is up (as with ulimit -u): the copy
#                        runs on the window's own thread, its question is
#                        answered, every folder is copied, and Button1 starts
#                        a second run
# The X server repeats a key held down (Xvfb: after 660 ms, 25 times a
# second), as a person's keyboard does.
# The Alt+F4, cancel and Return rows copy to a slow drive: DEVCOLLECT_SLOW_DRIVE names
# the library (tests/e2e/slow_drive.cpp) that makes it slow.
# The unreadable rows need an ordinary user (root reads every file): run as
# root, they run the program as nobody, and are skipped (status 77) where
# that cannot be done.
set -euo pipefail
row=${1:?usage: person_test.sh ROW PROGRAM}
program=$(realpath "${2:?usage: person_test.sh ROW PROGRAM}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/screen.sh"

skip() {
  echo "skipped: $*"
  exit 77
}
fail() {
  echo "FAILED ($row): $*" >&2
  [ -s "$work/program.log" ] && sed 's/^/  program: /' "$work/program.log" >&2
  if [ -n "${app:-}" ] && ! kill -0 "$app" 2>/dev/null; then
    local status=0
    wait "$app" || status=$?
    echo "  the program had ended, with status $status" >&2
  fi
  xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | sed 's/^/  window up: /' >&2
  exit 1
}

work=$(mktemp -d)
chmod 755 "$work"
# At the end, in every case: the program and the work folder with its copies
# (gigabytes in some rows) go; start_screen stops the screen.
on_exit() {
  set +e
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
  chmod -R u+rwX "$work" 2>/dev/null
  rm -rf "$work"
}
trap on_exit EXIT
drives=$work/xdg/devcollect/drives
result=$drives/c/Result
mkdir -p "$result/12345678" "$drives/d/ok" "$work/home" "$work/runtime"
echo "a small folder that copies at once" >"$drives/d/ok/readme.txt"

# The result configuration file: the graphics card's folder is the row's,
# the three others copy D:\ok, which needs no window.
write_ini() {
  printf '[Device Name]\r\nGraphic Card=G\r\nSound Card=S\r\nNetWork Card=N\r\nMainBoard=M\r\n'
  printf '[Copy Folder Path]\r\nG=%s\r\nS=D:\\ok\r\nN=D:\\ok\r\nM=D:\\ok\r\n' "$1"
}

# The program's user: nobody when run as root for a row that needs an
# ordinary user, else whoever runs the test.
as_user=()
need_ordinary_user() {
  [ "$(id -u)" -ne 0 ] && return 0
  command -v setpriv >/dev/null || skip "an ordinary user is needed and setpriv is missing"
  local uid gid
  uid=$(id -u nobody 2>/dev/null) || skip "an ordinary user is needed and there is no user nobody"
  gid=$(id -g nobody)
  if ! setpriv --reuid="$uid" --regid="$gid" --clear-groups test -x "$program"; then
    # The build lies where nobody may not go (under /root, say): a copy of
    # the program in the work folder is the same program.
    cp "$program" "$work/devcollect"
    program=$work/devcollect
    setpriv --reuid="$uid" --regid="$gid" --clear-groups test -x "$program" ||
      skip "the user nobody cannot run the program, not even a copy of it in $work"
  fi
  # The sanitizer build's program reads its leak suppressions as nobody too.
  local suppressions
  suppressions=$(sed -n 's/^\(.*:\)\{0,1\}suppressions=\([^:]*\).*/\2/p' <<<"${LSAN_OPTIONS:-}")
  if [ -n "$suppressions" ] && ! setpriv --reuid="$uid" --regid="$gid" --clear-groups test -r "$suppressions"; then
    cp "$suppressions" "$work/lsan.supp"
    export LSAN_OPTIONS=${LSAN_OPTIONS/suppressions=$suppressions/suppressions=$work/lsan.supp}
  fi
  as_user=(setpriv --reuid="$uid" --regid="$gid" --clear-groups)
  chown -R "$uid:$gid" "$work"
}

# What a row adds to the program's environment (NAME=VALUE each).
program_env=()

# The copy goes to a slow drive of $1 MB a second, for the rows that need it
# running while a person acts: this machine's disk copies faster than a
# person reads.
use_slow_drive() {
  [ -f "${DEVCOLLECT_SLOW_DRIVE:-}" ] || fail "DEVCOLLECT_SLOW_DRIVE names no slow drive library"
  program_env=(LD_PRELOAD="$DEVCOLLECT_SLOW_DRIVE" DEVCOLLECT_SLOW_DRIVE_MB_PER_S="$1"
               # The sanitizers' runtime need not be loaded first: the slow drive uses none.
               "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
}

start_program() {
  chmod 700 "$work/runtime"
  HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_DATA_HOME=$work/xdg \
    "${as_user[@]}" env "${program_env[@]}" "$program" >"$work/program.log" 2>&1 &
  app=$!
  form=$(wait_for_window Form1) || fail "no main window"
  xdotool windowactivate --sync "$form"
}

# Button1 stands at 472,464 in the client area, 75 by 25 pixels at scale 1.
click_button1() {
  local scale=${1:-1}
  sleep "$person_pause"
  xdotool mousemove --window "$form" "$(awk "BEGIN { print int(509 * $scale) }")" \
    "$(awk "BEGIN { print int(476 * $scale) }")" click 1
}

# A click on the close button at the right end of window $1's title bar.
click_close_button() {
  local left top right bottom extents
  read -r left top right bottom < <(outer_frame "$1")
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g' | awk '{ print $3 }')
  xdotool mousemove "$((right - extents / 2 - 2))" "$((top + extents / 2))" click 1
}

# Answers the next window named $1 with the keys $3..., after checking that
# it is not one of the windows answered before ($2: their ids, separated by
# blanks). Prints its id.
answer() {
  local name=$1 before=$2 id
  shift 2
  # shellcheck disable=SC2086
  id=$(wait_for_window "$name" $before) || fail "expected a window named $name"
  answer_with_keys "$id" "$@"
  wait_until_gone "$id" 10 || fail "the window $name took no answer"
  echo "$id"
}

# The final box, then Alt+F4 on the main window (or, with $2 = button, a
# click on its close button), which must end the program with status 0.
finish() {
  answer devcollect "${1:-}" Return >/dev/null
  sleep "$person_pause"
  if [ "${2:-}" = button ]; then
    click_close_button "$form"
  else
    xdotool windowactivate --sync "$form" key alt+F4
  fi
  for _ in $(seq 200); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app" 2>/dev/null && fail "closing the main window after the run did not end the program"
  local status=0
  wait "$app" || status=$?
  app=""
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

copy_failed_then_finish() {
  local failed
  failed=$(answer devcollect "" Return)
  finish "$failed"
}

# Files under the copy $1 of the source $2: each one under a real name is
# complete; no temporary name is left. Prints how many files were copied.
check_no_half_file() {
  local copy=$1 source=$2 name count=0
  while IFS= read -r -d '' name; do
    case $name in
      *.devcollect-*) fail "a temporary file was left: $name" ;;
    esac
    cmp -s "$copy/$name" "$source/$name" || fail "$name stands under its name but differs from its source"
    count=$((count + 1))
  done < <(cd "$copy" && find . -type f -print0)
  echo "$count"
}

# D:\big: $2 files of $1 (as head -c takes it), all links to one file, so
# that a large copy costs no time to make.
big_source() {
  local first i
  mkdir -p "$drives/d/big"
  first=$drives/d/big/part$(seq -w 0 $(($2 - 1)) | head -n 1).bin
  yes 0123456789abcdef | head -c "$1" >"$first" || true
  for i in $(seq -w 1 $(($2 - 1))); do ln "$first" "$drives/d/big/part$i.bin"; done
  write_ini 'D:\big' >"$result/12345678/12345678.ini"
}

unreadable_source() {  # the number of unreadable files
  mkdir -p "$drives/d/src"
  echo "readable" >"$drives/d/src/good.txt"
  for i in $(seq "$1"); do
    echo "driver $i" >"$drives/d/src/bad$i.sys"
  done
  need_ordinary_user
  for i in $(seq "$1"); do chmod 000 "$drives/d/src/bad$i.sys"; done
  write_ini 'D:\src' >"$result/12345678/12345678.ini"
}

# One unreadable file, the program started and Button1 clicked: $question is
# the copy's question about the file, read for a moment.
ask_about_one_unreadable_file() {
  unreadable_source 1
  start_screen
  start_program
  click_button1
  question=$(wait_for_window "복사 오류") || fail "no question for the unreadable file"
  sleep "$person_pause"
}

case $row in
  missing_folder)
    write_ini 'D:\Missing' >"$result/12345678/12345678.ini"
    start_screen
    start_program
    click_button1
    error=$(wait_for_window "복사 오류") || fail "no error window for the missing folder"
    sleep 2  # the progress window would be due after 0.5 s
    [ -z "$(windows_named "복사하는 중...")" ] || fail "the progress window stands over the error window"
    answer_with_keys "$error" Return
    wait_until_gone "$error" 10 || fail "the error window took no answer"
    copy_failed_then_finish
    [ -d "$result/ok" ] && [ -d "$result/ok - 복사본" ] && [ -d "$result/ok - 복사본 (2)" ] ||
      fail "the other three folders were not copied: $(ls "$result")"
    ;;

  unreadable_try_again)
    ask_about_one_unreadable_file
    chmod 644 "$drives/d/src/bad1.sys"  # the person mends it, then tries again
    answer_with_keys "$question" Return
    wait_until_gone "$question" 10 || fail "the question took no answer"
    finish
    diff -r "$drives/d/src" "$result/src" || fail "the copy differs from its source"
    ;;

  unreadable_skip)
    unreadable_source 1
    start_screen
    start_program
    click_button1
    answer "복사 오류" "" alt+s >/dev/null
    copy_failed_then_finish
    cmp -s "$drives/d/src/good.txt" "$result/src/good.txt" || fail "good.txt was not copied"
    [ ! -e "$result/src/bad1.sys" ] || fail "the skipped file was copied"
    ;;

  unreadable_cancel)
    unreadable_source 1
    start_screen
    start_program
    click_button1
    answer "복사 오류" "" Escape >/dev/null
    copy_failed_then_finish
    [ ! -e "$result/src/bad1.sys" ] || fail "the file of the cancelled copy was copied"
    check_no_half_file "$result/src" "$drives/d/src" >/dev/null
    ;;

  unreadable_same_for_the_rest)
    unreadable_source 3
    start_screen
    start_program
    click_button1
    first=$(answer "복사 오류" "" alt+a alt+s)
    failed=$(wait_for_window devcollect) || fail "no \"Copy Failed\" box"
    [ -z "$(windows_named "복사 오류")" ] || fail "a second question came for the rest"
    answer_with_keys "$failed" Return
    wait_until_gone "$failed" 10 || fail "\"Copy Failed\" took no answer"
    finish "$failed"
    [ -n "$first" ]
    for i in 1 2 3; do [ ! -e "$result/src/bad$i.sys" ] || fail "bad$i.sys was copied"; done
    cmp -s "$drives/d/src/good.txt" "$result/src/good.txt" || fail "good.txt was not copied"
    ;;

  alt_f4_during_a_run)
    # 256 MB at 50 MB a second: the copy runs while both closes come.
    use_slow_drive 50
    big_source 64M 4
    start_screen
    start_program
    sleep "$person_pause"
    xdotool key space
    sleep 0.15
    [ -z "$(windows_named devcollect)" ] || skip "the run ended within 0.15 s: nothing to close during"
    xdotool key alt+F4  # at once, before any window of the copy is up
    sleep 1
    is_visible "$form" || fail "Alt+F4 hid the main window during the run"
    # Later, while a window of the copy or a box is up, Alt+F4 would go to
    # that window (the window manager focuses a modal window): the person
    # clicks the main window's own close button instead.
    sleep "$person_pause"
    click_close_button "$form"
    sleep 1
    is_visible "$form" || fail "the close button hid the main window during the run"
    kill -0 "$app" 2>/dev/null || fail "the program ended during the run"
    finish "" button
    for i in $(seq 0 3); do cmp -s "$drives/d/big/part$i.bin" "$result/big/part$i.bin" || fail "part$i.bin"; done
    ;;

  cancel_a_large_copy)
    # 1 GB at 100 MB a second: the copy still runs when the person has read
    # its progress window, and the files are small enough for some to be
    # complete by then.
    use_slow_drive 100
    big_source 8M 128
    start_screen
    start_program
    click_button1
    progress=$(wait_for_window "복사하는 중...") || fail "no progress window"
    sleep "$person_pause"
    # A copy that ended while the person read the window leaves nothing to
    # cancel (and a key would go to the next box): say so rather than guess.
    is_visible "$progress" || skip "the copy ended while the person read its window: nothing left to cancel"
    xdotool windowactivate --sync "$progress"
    pressed=$(date +%s%N)
    xdotool key Escape
    wait_until_gone "$progress" 20 || fail "the progress window took no cancel"
    echo "the copy stopped $((($(date +%s%N) - pressed) / 1000000)) ms after Cancel"
    copy_failed_then_finish
    copied=$(check_no_half_file "$result/big" "$drives/d/big")
    [ "$copied" -lt 128 ] || fail "the copy ended before the cancel: no cancel was tried"
    echo "$copied of 128 files were copied whole before the cancel"
    ;;

  return_held_on_the_button)
    # 128 MB at 20 MB a second: the copy runs long after the key is let go.
    use_slow_drive 20
    big_source 32M 4
    start_screen
    start_program
    sleep "$person_pause"
    # Button1 has the focus: Return starts the run.
    xdotool keydown Return
    sleep 1.5
    xdotool keyup Return
    # The first box comes once the copy has ended; a cancelled copy ends
    # with some part not whole.
    wait_for_window devcollect >/dev/null || fail "no box came: the held key closed them, or the copy hangs"
    for i in $(seq 0 3); do
      cmp -s "$drives/d/big/part$i.bin" "$result/big/part$i.bin" || fail "part$i.bin is not whole: the held key cancelled the copy"
    done
    finish
    ;;

  escape_held_on_a_question)
    ask_about_one_unreadable_file
    xdotool windowactivate --sync "$question" keydown Escape
    sleep 1.5
    xdotool keyup Escape
    wait_until_gone "$question" 10 || fail "the question took no Escape"
    # "Copy Failed" holds the run: while it stands, D:\ok is not copied yet.
    failed=$(wait_for_window devcollect) || fail "no box came: the held key closed them, or the run hangs"
    sleep 1
    [ ! -e "$result/ok" ] && is_visible "$failed" || fail "\"Copy Failed\" was closed by the held key before it could be read"
    answer_with_keys "$failed" Return
    wait_until_gone "$failed" 10 || fail "\"Copy Failed\" took no answer"
    finish "$failed"
    [ ! -e "$result/src/bad1.sys" ] || fail "the file of the cancelled copy was copied"
    ;;

  scale_1_25 | scale_2)
    if [ "$row" = scale_2 ]; then scale=2 screen=1280x1024; else scale=1.25 screen=1024x768; fi
    write_ini 'D:\ok' >"$result/12345678/12345678.ini"
    start_screen "$screen"
    export QT_SCALE_FACTOR=$scale
    start_program
    sleep "$person_pause"
    read -r left top right bottom < <(outer_frame "$form")
    echo "the main window's outer frame at scale $scale on $screen: $left,$top to $right,$bottom"
    [ "$left" -ge 0 ] && [ "$top" -ge 0 ] && [ "$right" -le "${screen%x*}" ] && [ "$bottom" -le "${screen#*x}" ] ||
      fail "the main window does not lie wholly on the screen"
    click_button1 "$scale"
    finish
    [ -d "$result/ok - 복사본 (3)" ] || fail "the run did not copy: $(ls "$result")"
    ;;

  no_thread_left)
    # Qt 6.6 and later paint large areas through a thread pool of their own
    # and wait for it: where no thread can be started the window itself stops
    # answering, whatever the copy does (Qt 6.4, Debian 12's, keeps one
    # painting thread that the program starts early).
    qt=$(pkg-config --modversion Qt6Core 2>/dev/null || echo 0)
    [ "$(printf '%s\n6.6\n' "$qt" | sort -V | head -n 1)" = 6.6 ] &&
      skip "Qt $qt paints with threads of its own, which a process that may start none cannot have"
    unreadable_source 1
    # LeakSanitizer needs a thread of its own at the end, which cannot be had here.
    program_env=("ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0")
    start_screen
    start_program
    # From here on the program's user may run no more processes than it does
    # (one), so no thread can be started: as `ulimit -u` does, but counted
    # from now, whatever threads Qt started for itself.
    "${as_user[@]}" prlimit --pid "$app" --nproc=1:1 || fail "the process limit could not be set"
    threads=$(ls "/proc/$app/task" | wc -l)
    for run in first second; do
      click_button1
      question=$(wait_for_window "복사 오류") || fail "no question for the unreadable file in the $run run"
      [ "$(ls "/proc/$app/task" | wc -l)" -le "$threads" ] || fail "a thread was started after all"
      answer_with_keys "$question" alt+s
      wait_until_gone "$question" 10 || fail "the question took no answer"
      failed=$(answer devcollect "" Return)
      if [ $run = first ]; then
        final=$(answer devcollect "$failed" Return)
        # Button1 is enabled again: the second run starts as the first did.
        sleep "$person_pause"
      fi
    done
    finish "$failed $final"
    grep -q 'Resource temporarily unavailable' "$work/program.log" && fail "an error about threads reached the person"
    cmp -s "$drives/d/src/good.txt" "$result/src/good.txt" || fail "good.txt was not copied"
    cmp -s "$drives/d/src/good.txt" "$result/src - 복사본/good.txt" || fail "good.txt was not copied again"
    for copy in ok "ok - 복사본" "ok - 복사본 (2)" "ok - 복사본 (5)"; do
      cmp -s "$drives/d/ok/readme.txt" "$result/$copy/readme.txt" || fail "$copy was not copied: $(ls "$result")"
    done
    ;;

  *)
    echo "unknown row $row" >&2
    exit 2
    ;;
esac
echo "$row: ok"
