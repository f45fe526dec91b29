#!/usr/bin/env bash
# Runs every test suite there is, installing what each needs when absent.
set -euo pipefail
cd "$(dirname "$0")/.."
failed=0
for suite in linux windows sanitize fuzz; do
  script="scripts/test-$suite.sh"
  [ -f "$script" ] || continue
  echo "=== suite: $suite ==="
  if ! bash "$script"; then
    echo "=== suite $suite FAILED ==="
    failed=1
  fi
done
exit $failed
