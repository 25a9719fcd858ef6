#!/usr/bin/env bash
# imports_test.sh OBJDUMP EXE [DLL...]: EXE is a 32-bit Windows program (PE32
# for i386) for Windows 7 or later (subsystem version 6.1, the README's
# minimum) that imports only system DLLs: KERNEL32, USER32, GDI32, SHELL32,
# IMM32 (the list's input method) and the C runtime msvcrt, or the DLLs named
# after EXE instead. Prints what is wrong.
set -euo pipefail
objdump=$1
exe=$2
shift 2
allowed=("$@")
[ ${#allowed[@]} -ne 0 ] || allowed=(kernel32.dll user32.dll gdi32.dll shell32.dll imm32.dll msvcrt.dll)

headers=$("$objdump" -p "$exe")
if ! grep -q 'file format pei-i386' <<<"$headers"; then
  echo "$exe is not a PE32 program for i386" >&2
  exit 1
fi
subsystem=$(awk '$1 == "MajorSubsystemVersion" { major = $2 } $1 == "MinorSubsystemVersion" { minor = $2 }
                END { print major "." minor }' <<<"$headers")
if [ "$subsystem" != 6.1 ]; then
  echo "$exe asks for Windows $subsystem (subsystem version), not 6.1 (Windows 7)" >&2
  exit 1
fi
mapfile -t imports < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr '[:upper:]' '[:lower:]' | sort -u)
if [ ${#imports[@]} -eq 0 ]; then
  echo "$exe imports nothing: not the program it should be" >&2
  exit 1
fi
status=0
for dll in "${imports[@]}"; do
  ok=0
  for allow in "${allowed[@]}"; do [ "$dll" = "$allow" ] && ok=1; done
  if [ $ok -eq 0 ]; then
    echo "$exe imports $dll, which is not a system DLL of the list (${allowed[*]})" >&2
    status=1
  fi
done
[ $status -ne 0 ] || echo "$exe imports only: ${imports[*]}"
exit $status
