#!/usr/bin/env bash
# win32_zip_test.sh ZIP OBJDUMP: the Windows archive of scripts/package holds
# one folder named after it with devcollect.exe (PE32 for i386, importing only
# system DLLs) and README.txt (Windows line ends; it says what Wine cannot do),
# and nothing else.
set -euo pipefail
zip=$(realpath "${1:?usage: win32_zip_test.sh ZIP OBJDUMP}")
objdump=${2:?usage: win32_zip_test.sh ZIP OBJDUMP}
here=$(cd "$(dirname "$0")" && pwd)
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cmake -E tar xf "$zip") || fail "$zip cannot be unpacked"
top=$(basename "$zip" .zip)
found=$(cd "$work" && find . -mindepth 1 | sort | tr '\n' ' ')
expected="./$top ./$top/README.txt ./$top/devcollect.exe "
[ "$found" = "$expected" ] || fail "the archive holds $found, not $expected"

"$here/../win32/imports_test.sh" "$objdump" "$work/$top/devcollect.exe" || fail "devcollect.exe is not the program it should be"
readme=$work/$top/README.txt
[ "$(grep -c $'\r$' "$readme")" -eq "$(wc -l <"$readme")" ] || fail "README.txt has lines without Windows line ends"
grep -q 'Under Wine' "$readme" || fail "README.txt does not say what Wine cannot do"
echo "win32 archive: ok"
