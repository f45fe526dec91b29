#!/usr/bin/env bash
# Checks that each built module library (ELF) exports MP_GetFactory and
# nothing else, as a host sees it through the dynamic symbol table.
# Usage: scripts/check-module-exports.sh NM MODULE...
#   NM: the nm of the modules' target (nm, aarch64-linux-gnu-nm, ...)
set -euo pipefail
nm=$1
shift
for module in "$@"; do
  exports=$("$nm" -D --defined-only "$module" | awk '{print $3}')
  if [ "$exports" != "MP_GetFactory" ]; then
    echo "$module exports more than MP_GetFactory:"; echo "$exports"; exit 1
  fi
  echo "$(basename "$module") exports: $exports"
done
