#!/usr/bin/env bash
# Checks a built textfile.dll as a host sees it: it exports exactly one name,
# MP_GetFactory, undecorated, and imports nothing but system libraries (the C
# and C++ runtimes are linked in). Prints the export table.
# Usage: scripts/check-windows-dll.sh OBJDUMP DLL
set -euo pipefail
objdump=$1
dll=$2
name=$(basename "$dll")
headers=$("$objdump" -p "$dll")

exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" | awk '/\[/ && NR > 1 {print $3}')
echo "$name exports: $(tr '\n' ' ' <<<"$exports")"
if [ "$exports" != "MP_GetFactory" ]; then
  echo "$name must export exactly MP_GetFactory"; exit 1
fi

for library in $(awk '/DLL Name:/ {print $3}' <<<"$headers"); do
  case "${library,,}" in
    kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|msvcrt.dll|ucrtbase.dll|api-ms-win-*) ;;
    *) echo "$name depends on $library, which is not a system library"; exit 1 ;;
  esac
done
