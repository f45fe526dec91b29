#!/usr/bin/env bash
# The fuzz smoke run: every libFuzzer target for a short, bounded time, from a
# fresh copy of its seed corpus, built with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer. Any crash, report or leak fails it.
# Longer runs: scripts/run-fuzzers.sh SECONDS (see README, Reliability).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake ninja-build clang libclang-rt-14-dev
scripts/run-fuzzers.sh --fresh "${FUZZ_SMOKE_SECONDS:-25}"
