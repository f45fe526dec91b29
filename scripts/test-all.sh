#!/usr/bin/env bash
# Runs every test suite there is, installing what each needs when absent:
# the native Linux suite, the 64-bit and 32-bit Windows suites under Wine,
# the sanitizer suite and the fuzz smoke run.
set -euo pipefail
cd "$(dirname "$0")/.."
passed=0
failed=0
for suite in linux sdk windows windows32 sanitize fuzz; do
  script="scripts/test-$suite.sh"
  [ -f "$script" ] || continue
  echo "=== suite: $suite ==="
  if bash "$script"; then
    passed=$((passed + 1))
  else
    echo "=== suite $suite FAILED ==="
    failed=$((failed + 1))
  fi
done
echo "suites: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
