#!/usr/bin/env bash
# The sanitizer build still fails on a leak of our own: leak_probe, a Qt
# program on a virtual screen that leaks one block from a handler of Qt's
# event loop, must end with an error whose report holds exactly that block,
# allocated in its own code. A suppression that matched any stack through
# Qt's libraries would hide it; Qt's own leaks, suppressed, must not show.
#   leak_test.sh LEAK_PROBE
set -euo pipefail
probe=$1
here=$(cd "$(dirname "$0")" && pwd)
fail() {
  echo "leak: $*" >&2
  [ ! -f "${log:-}" ] || sed 's/^/  probe: /' "$log" >&2
  exit 1
}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
source "$here/../e2e/screen.sh"
start_screen

status=0
"$probe" >"$log" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "the probe's leak went unreported (status 0)"
grep -q 'ERROR: LeakSanitizer: detected memory leaks' "$log" || fail "no leak report (status $status)"
grep -q '^Direct leak of 4321 byte(s) in 1 object(s) allocated from:' "$log" || fail "the probe's block is not reported"
grep -qE '^ +#1 0x[0-9a-f]+ in ([^ ]*::)?leakOnce(\(\))? [^ ]*leak_probe\.cpp:[0-9]+' "$log" || fail "the report does not name the probe's own code"
grep -q '^SUMMARY: AddressSanitizer: 4321 byte(s) leaked in 1 allocation(s)\.$' "$log" ||
  fail "the report holds more than the probe's block"
echo "leak: ok"
