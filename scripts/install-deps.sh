#!/usr/bin/env bash
# Installs the Debian packages a build needs, only those that are absent.
# Suites that run side by side take turns: one installation at a time.
# Usage: scripts/install-deps.sh PACKAGE...
#        scripts/install-deps.sh --repair PACKAGE...
# --repair checks the files of the named installed packages against their
# checksums (dpkg -V) and reinstalls each package whose files are missing or
# changed (a damaged installation: seen, Wine's DLLs replaced by 1 KB
# placeholders); it prints what it found, and fails when a package stays
# damaged after its reinstallation.
set -euo pipefail
exec 9>/tmp/mpsdk-install-deps.lock
flock 9
export DEBIAN_FRONTEND=noninteractive

# The package's files that dpkg finds missing or with another checksum
# (configuration files, which a user may change, are not counted).
damaged_files() {
  dpkg -V "$1" 2>&1 | awk '$0 ~ /^missing/ || ($1 ~ /^..5/ && $2 != "c")' || true
}

if [ "${1:-}" = "--repair" ]; then
  shift
  damaged=()
  for pkg in "$@"; do
    found=$(damaged_files "$pkg")
    if [ -n "$found" ]; then
      echo "$pkg is damaged ($(wc -l <<<"$found") files missing or changed), first: $(head -n 3 <<<"$found" | tr '\n' ' ')"
      damaged+=("$pkg")
    fi
  done
  [ ${#damaged[@]} -gt 0 ] || { echo "packages intact: $*"; exit 0; }
  echo "reinstalling: ${damaged[*]}"
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends --reinstall "${damaged[@]}" >/dev/null
  status=0
  for pkg in "${damaged[@]}"; do
    if [ -n "$(damaged_files "$pkg")" ]; then
      echo "$pkg is still damaged after its reinstallation"; status=1
    fi
  done
  exit $status
fi

missing=()
for pkg in "$@"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
