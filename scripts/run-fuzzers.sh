#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build/fuzz and runs each one
# for a bounded time. Any crash, sanitizer report, leak, timeout or
# out-of-memory fails the run; the input that caused it is kept in
# build/fuzz/artifacts/.
#
# Usage: scripts/run-fuzzers.sh [--fresh] [SECONDS_PER_TARGET] [TARGET...]
#   SECONDS_PER_TARGET  default 300
#   --fresh             start from a fresh copy of the seed corpus
#                       (fuzz/corpus/) in build/fuzz/smoke-corpus/, leaving
#                       alone the corpus that longer runs grow in
#                       build/fuzz/corpus/; the seeds themselves are never
#                       changed
#   TARGET              utf8_conversion, enum_list_iterator, host_calls
#                       (default: all)
# Environment: FUZZ_BUILD (default build/fuzz), FUZZ_JOBS (build jobs).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

fresh=0
if [ "${1:-}" = "--fresh" ]; then fresh=1; shift; fi
seconds=${1:-300}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(utf8_conversion enum_list_iterator host_calls)

build=${FUZZ_BUILD:-build/fuzz}
case "$build" in /*) ;; *) build="$root/$build" ;; esac

# CMake preset "fuzz" (clang, MPSDK_BUILD_FUZZ=ON), in the chosen folder.
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j"${FUZZ_JOBS:-$(nproc)}" --target fuzzers

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1

mkdir -p "$build/artifacts" "$build/logs"
failed=0
summary=()
for target in "${targets[@]}"; do
  if [ $fresh = 1 ]; then
    corpus="$build/smoke-corpus/$target"
    rm -rf "$corpus"
  else
    corpus="$build/corpus/$target"
  fi
  mkdir -p "$corpus"
  cp -n "$root/fuzz/corpus/$target"/* "$corpus"/ 2>/dev/null || true
  log="$build/logs/$target.log"
  echo "--- fuzz_$target: ${seconds}s"
  status=0
  # Absolute paths throughout: the host-call fuzzer works in a scratch folder
  # of its own.
  "$build/bin/fuzz_$target" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  coverage=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)
  entries=$(ls "$corpus" | wc -l)
  line="fuzz_$target: ${runs:-?} executions, ${coverage:-no coverage reported}, corpus $entries inputs"
  if [ $status -ne 0 ]; then
    line="$line -- FAILED (exit $status)"
    failed=1
    echo "$line"
    grep -E -A30 'ERROR:|runtime error|fuzzer:|SUMMARY|Test unit written' "$log" | head -60 || tail -40 "$log"
  else
    echo "$line"
  fi
  summary+=("$line")
done
echo "=== fuzz summary"
printf '%s\n' "${summary[@]}"
exit $failed
