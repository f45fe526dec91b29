#!/usr/bin/env bash
# The fuzz smoke run: every libFuzzer target for a short, bounded time, from a
# fresh copy of its seed corpus, built with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer. Any crash, report or leak fails it.
# Longer runs: scripts/run-fuzzers.sh SECONDS (see README, Reliability).
# Each target's run counts as a test outside ctest (the last line).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake ninja-build clang libclang-rt-14-dev
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
scripts/run-fuzzers.sh --fresh "${FUZZ_SMOKE_SECONDS:-25}" | tee "$out" || status=$?
targets=$(sed -n '/^=== fuzz summary$/,$p' "$out" | grep -E '^fuzz_[a-z0-9_]+: ' || true)
failed=$(grep -c -- '-- FAILED' <<<"$targets" || true)
ran=$(grep -c . <<<"$targets" || true)
echo "tests outside ctest: $((ran - failed)) passed, $failed failed, 0 skipped"
exit $status
