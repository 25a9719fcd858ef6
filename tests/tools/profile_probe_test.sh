#!/usr/bin/env bash
# profile-probe answers hex-encoded lookups, one line each.
set -euo pipefail
probe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/devcollect/drives/c/Result/12345678"
printf '[Device Name]\r\nGraphic Card="VGA1"\r\n' > "$work/devcollect/drives/c/Result/12345678/12345678.ini"

# section "Device Name", key "graphic card", default "x"; then a missing key with default "dflt"
got=$(printf '%s\t%s\t%s\t%s\n' 'C:\\Result\12345678\12345678.ini' 446576696365204E616D65 677261706869632063617264 78 \
              'C:\\Result\12345678\12345678.ini' 446576696365204E616D65 4E6F6E65 64666C74 \
              '/nonexistent/file.ini' '' '' '' |
      XDG_DATA_HOME="$work" "$probe")
expected=$'4 56474131\n4 64666C74\n0 '
if [ "$got" != "$expected" ]; then
  printf 'expected:\n%s\ngot:\n%s\n' "$expected" "$got" >&2
  exit 1
fi
if printf 'only-one-field\n' | "$probe" 2>/dev/null; then
  echo "a malformed line must give exit status 1" >&2
  exit 1
fi
echo "profile-probe: ok"
