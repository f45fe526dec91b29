#!/usr/bin/env bash
# Installs the Debian packages a build needs, only those that are absent.
# Suites that run side by side take turns: one installation at a time.
# Usage: scripts/install-deps.sh PACKAGE...
set -euo pipefail
exec 9>/tmp/mpsdk-install-deps.lock
flock 9
missing=()
for pkg in "$@"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
