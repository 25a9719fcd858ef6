#!/usr/bin/env bash
# fileop-probe runs one copy as the program does, answers its windows from the
# script, prints each window and the result, and exits 0 only on result 0.
set -euo pipefail
probe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c/Result" "$work/d/Drivers/Video/sub"
echo driver > "$work/d/Drivers/Video/sub/비디오.sys"
mkfifo "$work/d/Drivers/Video/pipe"

fail() { printf '%s\n' "$*" >&2; exit 1; }

out=$("$probe" --drives "$work" 'D:\Drivers\Video' 'C:\\Result\') && fail "a skipped FIFO must not give exit status 0"
grep -q '^item error: D:\\Drivers\\Video\\pipe: .* -> skip$' <<<"$out" || fail "no item error line in: $out"
grep -q '^result: 0x10000' <<<"$out" || fail "wrong result in: $out"
cmp "$work/d/Drivers/Video/sub/비디오.sys" "$work/c/Result/Video/sub/비디오.sys"

rm "$work/d/Drivers/Video/pipe"
out=$("$probe" --drives "$work" 'd:\drivers\video' 'C:\\Result\') || fail "a clean copy must give exit status 0: $out"
[ "$out" = "result: 0x0" ] || fail "unexpected output: $out"
[ -f "$work/c/Result/Video - 복사본/sub/비디오.sys" ] || fail "the second copy must be Video - 복사본"

out=$("$probe" --drives "$work" --answers no 'D:\Drivers\Video' 'C:\New') && fail "declining the folder must fail"
grep -q '^question: create folder C:\\New? no$' <<<"$out" || fail "no question line in: $out"
[ ! -e "$work/c/New" ] || fail "the declined folder was created"

# Where no thread can be started (the user may run no more processes than
# it does), the copy runs on the probe's own thread. Root is held to no such
# limit: as root the probe runs as the user nobody.
as_user=()
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chmod 755 "$work"
  # The build may lie where nobody may not go: a copy of the probe is the same probe.
  "${as_user[@]}" test -x "$probe" || { cp "$probe" "$work/fileop-probe" && probe=$work/fileop-probe; }
  chown -R 65534:65534 "$work"
fi
if [ "$(id -u)" -ne 0 ] || [ ${#as_user[@]} -gt 0 ]; then
  mkfifo "$work/d/Drivers/Video/pipe"
  status=0
  # LeakSanitizer (in the sanitizer build) needs a thread of its own at the end.
  out=$(ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "${as_user[@]}" bash -c 'ulimit -u 1 && exec "$@"' \
    probe "$probe" --drives "$work" 'D:\Drivers\Video' 'C:\\Result\' 2>&1) || status=$?
  [ "$status" -eq 1 ] || fail "without threads the probe ended with status $status: $out"
  grep -q '^result: 0x10000' <<<"$out" || fail "without threads the result is not 0x10000: $out"
  grep -q '^item error: D:\\Drivers\\Video\\pipe: .* -> skip$' <<<"$out" || fail "no item error line without threads: $out"
  cmp "$work/d/Drivers/Video/sub/비디오.sys" "$work/c/Result/Video - 복사본 (2)/sub/비디오.sys" ||
    fail "the copy made without threads differs"
fi

status=0
"$probe" --answers maybe a b 2>/dev/null || status=$?
[ "$status" -eq 2 ] || fail "an unknown answer must be a usage error (status 2), got $status"
echo "fileop-probe: ok"
