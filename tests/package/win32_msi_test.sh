#!/usr/bin/env bash
# win32_msi_test.sh MSI ZIP: the Windows installer of scripts/package, read
# back with msitools, is devcollect of the zip's version for every user of the
# machine under the product's upgrade code, refuses to replace a newer
# release, and installs the very devcollect.exe of the Windows archive ZIP,
# and nothing else, into Program Files\devcollect. (Installing it is tested
# under Wine: tests/win32/msi_test.cpp.)
set -euo pipefail
msi=$(realpath "${1:?usage: win32_msi_test.sh MSI ZIP}")
zip=$(realpath "${2:?usage: win32_msi_test.sh MSI ZIP}")
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

version=$(basename "$msi" | sed -n 's/^devcollect-\(.*\)-win32\.msi$/\1/p')
[ -n "$version" ] || fail "$msi is not named devcollect-<version>-win32.msi"
[ "$(basename "$zip")" = "devcollect-$version-win32.zip" ] || fail "$zip is not of version $version"

properties=$(msiinfo export "$msi" Property | tr -d '\r') || fail "$msi cannot be read"
property() { awk -F'\t' -v name="$1" '$1 == name { print $2 }' <<<"$properties"; }
# The upgrade code is the product's for good: installed stations are upgraded by it.
expected=(
  "ProductName=devcollect"
  "ProductVersion=$version"
  "Manufacturer=devcollect developers"
  "UpgradeCode={B90BED2B-442D-4C7B-9885-F0686A6BE48C}"
  "ALLUSERS=1"
  "ProductLanguage=1042"
  "ARPPRODUCTICON=devcollect.ico"
)
for pair in "${expected[@]}"; do
  name=${pair%%=*}
  [ "$(property "$name")" = "${pair#*=}" ] || fail "$name is '$(property "$name")', not '${pair#*=}'"
done
msiinfo export "$msi" LaunchCondition | tr -d '\r' |
  grep -qxF $'NOT NEWERFOUND\tA newer version of devcollect is already installed. Remove it first to install this older one.' ||
  fail "no refusal of a downgrade"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/msi" "$work/zip"
msiextract -C "$work/msi" "$msi" >/dev/null || fail "$msi cannot be unpacked"
(cd "$work/zip" && cmake -E tar xf "$zip") || fail "$zip cannot be unpacked"
found=$(cd "$work/msi" && find . -type f | sort | tr '\n' ' ')
[ "$found" = "./Program Files/devcollect/devcollect.exe " ] || fail "the installer holds $found"
cmp -s "$work/msi/Program Files/devcollect/devcollect.exe" "$work/zip/devcollect-$version-win32/devcollect.exe" ||
  fail "the installer's devcollect.exe is not the archive's"
echo "win32 installer: ok"
