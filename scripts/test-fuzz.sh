#!/usr/bin/env bash
# The fuzz smoke run: every libFuzzer target side by side for a short,
# bounded time, from a fresh copy of its seed corpus, built with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer. Any crash, report or leak
# fails it. Then libFuzzer's -merge and -jobs, run as a user runs them, with
# paths relative to the folder they start in, on the one fuzzer that works
# in a scratch folder of its own: the merge must keep inputs, the jobs must
# log where they started.
# FUZZ_SMOKE_SECONDS (default 20) sets the time; FUZZ_SMOKE_SEQUENTIAL=1 runs
# the targets one after the other, on one core (a machine shared with other
# work).
# Longer runs: scripts/run-fuzzers.sh SECONDS (docs/project.md, Reliability).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake ninja-build clang libclang-rt-14-dev llvm libcairo2-dev pkg-config
seconds=${FUZZ_SMOKE_SECONDS:-20}
order=()
[ "${FUZZ_SMOKE_SEQUENTIAL:-0}" = 1 ] && order=(--sequential)
scripts/run-fuzzers.sh --fresh --no-merge --workers 1 "${order[@]}" "$seconds"

build=${FUZZ_BUILD:-build/fuzz}
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
work="$build/relative-paths"
rm -rf "$work"; mkdir -p "$work/seeds"
cp fuzz/corpus/host_calls/* "$work/seeds/"
cd "$work"
seeds=$(ls seeds | wc -l)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
mkdir merged
"$build/bin/fuzz_host_calls" -merge=1 merged seeds >merge.log 2>&1 || { tail -20 merge.log; exit 1; }
kept=$(ls merged | wc -l)
if [ "$kept" -eq 0 ]; then
  echo "-merge with relative paths kept nothing"; tail -20 merge.log; exit 1
fi
"$build/bin/fuzz_host_calls" seeds -jobs=2 -workers=2 -max_total_time=5 >jobs.log 2>&1 || { tail -20 jobs.log; exit 1; }
for job in 0 1; do
  grep -q "Done [0-9]* runs\|DONE" "fuzz-$job.log" || { echo "-jobs: job $job left no log where it started"; exit 1; }
done
echo "relative paths: -merge kept $kept of $seeds seeds; -jobs=2 ran both jobs"
