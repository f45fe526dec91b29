#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build/fuzz and runs them side
# by side for a bounded time: a campaign. Any crash, sanitizer report, leak,
# timeout or out-of-memory fails the run; the input that caused it is kept in
# build/fuzz/artifacts/. After the run each target's corpus is merged (inputs
# that add no coverage dropped), and the executions, coverage and findings of
# each target are printed.
#
# Usage: scripts/run-fuzzers.sh [OPTION]... [SECONDS] [TARGET...]
#   SECONDS        how long every target runs, side by side (default 300)
#   TARGET         fuzz_NAME without the prefix (default: all, see below)
#   --fresh        start from a fresh copy of the seed corpus (fuzz/corpus/)
#                  in build/fuzz/smoke-corpus/, leaving alone the corpus that
#                  campaigns grow in build/fuzz/corpus/; the seeds themselves
#                  are never changed
#   --workers N    fuzzing processes in all, shared among the targets (each
#                  gets at least one; default: one a core)
#   --sequential   one target after the other instead of side by side
#   --coverage     afterwards, build the targets again for source coverage
#                  (build/fuzz-coverage), replay every corpus and write an
#                  llvm-cov report to build/fuzz/coverage/ (report.txt, html/)
#   --no-merge     keep the corpora as they grew
# Environment: FUZZ_BUILD (default build/fuzz), FUZZ_JOBS (build jobs).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

all_targets=(utf8_conversion enum_list_iterator host_calls file_path drawing export_table command_line)
fresh=0 coverage=0 merge=1 sequential=0 workers=$(nproc)
while [ $# -gt 0 ]; do
  case "$1" in
    --fresh) fresh=1 ;;
    --coverage) coverage=1 ;;
    --no-merge) merge=0 ;;
    --sequential) sequential=1 ;;
    --workers) workers=$2; shift ;;
    --workers=*) workers=${1#--workers=} ;;
    -*) echo "run-fuzzers.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
  shift
done
seconds=${1:-300}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")

build=${FUZZ_BUILD:-build/fuzz}
case "$build" in /*) ;; *) build="$root/$build" ;; esac

# CMake preset "fuzz" (clang, MPSDK_BUILD_FUZZ=ON), in the chosen folder.
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j"${FUZZ_JOBS:-$(nproc)}" --target fuzzers

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1

per_target=$(( workers / ${#targets[@]} ))
[ $sequential = 1 ] && per_target=$workers
[ $per_target -ge 1 ] || per_target=1

corpus_of() {
  if [ $fresh = 1 ]; then echo "$build/smoke-corpus/$1"; else echo "$build/corpus/$1"; fi
}

# One target: its workers (libFuzzer's -jobs, each job a process of its own
# logging to fuzz-N.log in the target's log folder), all sharing the corpus.
run_target() {
  local target=$1 corpus logs
  corpus=$(corpus_of "$target")
  logs="$build/logs/$target"
  rm -rf "$logs"
  mkdir -p "$corpus" "$logs"
  [ $fresh = 0 ] || { rm -rf "$corpus"; mkdir -p "$corpus"; }
  cp -n "$root/fuzz/corpus/$target"/* "$corpus"/ 2>/dev/null || true
  local flags=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1
               -artifact_prefix="$build/artifacts/$target-")
  if [ "$per_target" -gt 1 ]; then
    (cd "$logs" && "$build/bin/fuzz_$target" "$corpus" -jobs="$per_target" -workers="$per_target" "${flags[@]}" \
       >"$logs/main.log" 2>&1)
  else
    "$build/bin/fuzz_$target" "$corpus" "${flags[@]}" >"$logs/fuzz-0.log" 2>&1
  fi
}

mkdir -p "$build/artifacts"
echo "=== ${#targets[@]} targets, ${seconds}s each, $per_target worker(s) each$([ $sequential = 1 ] && echo ', one after the other')"
declare -A status
declare -A before
for target in "${targets[@]}"; do
  before[$target]=$(ls "$build/artifacts" | grep -c "^$target-" || true)
done
# A target this build left out (the drawing fuzzer without Cairo) is named,
# not run.
present=()
for target in "${targets[@]}"; do
  if [ -x "$build/bin/fuzz_$target" ]; then present+=("$target"); else echo "fuzz_$target: not built here (see the configure output) -- SKIPPED"; fi
done
targets=("${present[@]}")
pids=()
for target in "${targets[@]}"; do
  if [ $sequential = 1 ]; then
    s=0; run_target "$target" || s=$?; status[$target]=$s
  else
    run_target "$target" &
    pids+=("$!")
  fi
done
if [ $sequential = 0 ]; then
  i=0
  for target in "${targets[@]}"; do
    s=0; wait "${pids[$i]}" || s=$?; status[$target]=$s; i=$((i + 1))
  done
fi

# Merge: a fresh folder with the inputs that add coverage, then in place.
if [ $merge = 1 ]; then
  for target in "${targets[@]}"; do
    corpus=$(corpus_of "$target")
    merged="$corpus.merged"
    rm -rf "$merged"; mkdir -p "$merged"
    if "$build/bin/fuzz_$target" -merge=1 "$merged" "$corpus" -timeout=10 -rss_limit_mb=2048 \
         -artifact_prefix="$build/artifacts/$target-merge-" >"$build/logs/$target/merge.log" 2>&1 &&
       [ -n "$(ls "$merged")" ]; then
      rm -rf "$corpus"; mv "$merged" "$corpus"
    else
      echo "fuzz_$target: the merge failed or kept nothing (see $build/logs/$target/merge.log); corpus kept as it grew"
      rm -rf "$merged"; status[$target]=1
    fi
  done
fi

failed=0
summary=()
for target in "${targets[@]}"; do
  logs="$build/logs/$target"
  runs=0
  for log in "$logs"/fuzz-*.log; do
    [ -f "$log" ] || continue
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    runs=$((runs + ${n:-0}))
  done
  coverage_line=$(cat "$logs"/fuzz-*.log 2>/dev/null | grep -Eo 'cov: [0-9]+ ft: [0-9]+' | sort -t' ' -k2 -n | tail -1 || true)
  entries=$(ls "$(corpus_of "$target")" | wc -l)
  findings=$(( $(ls "$build/artifacts" | grep -c "^$target-" || true) - ${before[$target]} ))
  line="fuzz_$target: $runs executions, ${coverage_line:-no coverage reported}, corpus $entries inputs, $findings new findings"
  if [ "${status[$target]}" -ne 0 ] || [ "$findings" -gt 0 ]; then
    line="$line -- FAILED (exit ${status[$target]})"
    failed=1
    echo "$line"
    cat "$logs"/fuzz-*.log | grep -E -A30 'ERROR:|runtime error|fuzzer:|SUMMARY|Test unit written' | head -60 ||
      tail -40 "$logs"/fuzz-0.log
  fi
  summary+=("$line")
done
echo "=== fuzz summary"
printf '%s\n' "${summary[@]}"

if [ $coverage = 1 ]; then
  scripts/fuzz-coverage.sh "$build" "${targets[@]}" || failed=1
fi
exit $failed
