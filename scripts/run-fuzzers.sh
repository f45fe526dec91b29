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
#   --windows      also run the Windows fuzz targets (see windows_targets
#                  below) for the same time, each a mingw-w64 build of the
#                  fuzzer with the fuzz driver (fuzz/ReplayMain.cpp: random
#                  variants of the seed corpus, no coverage guidance) under
#                  Wine, one process per worker, each with a seed of its own;
#                  built in build/windows, on a display of their own when
#                  there is none; findings in build/fuzz/artifacts/wine-NAME-*
# Environment: FUZZ_BUILD (default build/fuzz), FUZZ_JOBS (build jobs),
# WINDOWS_BUILD (default build/windows).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

all_targets=(utf8_conversion enum_list_iterator host_calls file_path drawing export_table command_line)
# Under Wine: the code that exists on Windows only (the windowed drawing
# bases; the module's Win32 file access).
windows_targets=(windowed_drawing host_calls)
arguments=("$@")
fresh=0 coverage=0 merge=1 sequential=0 windows=0 workers=$(nproc)
while [ $# -gt 0 ]; do
  case "$1" in
    --fresh) fresh=1 ;;
    --coverage) coverage=1 ;;
    --no-merge) merge=0 ;;
    --sequential) sequential=1 ;;
    --windows) windows=1 ;;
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

# Wine's windows need a display: the whole run on one of its own when
# there is none.
if [ $windows = 1 ] && [ -z "${DISPLAY:-}" ]; then
  exec scripts/on-virtual-display.sh "$0" "${arguments[@]}"
fi

# CMake preset "fuzz" (clang, MPSDK_BUILD_FUZZ=ON), in the chosen folder.
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j"${FUZZ_JOBS:-$(nproc)}" --target fuzzers

# The Windows targets: preset "windows" and Wine as the Windows suite sets
# them up (scripts/test-windows.sh), in the same prefix.
wine_targets=()
if [ $windows = 1 ]; then
  wbuild=${WINDOWS_BUILD:-build/windows}
  case "$wbuild" in /*) ;; *) wbuild="$root/$wbuild" ;; esac
  wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
  wineserver=$(command -v wineserver64 || command -v wineserver || echo /usr/lib/wine/wineserver64)
  cmake --preset windows -B "$wbuild" -DCMAKE_CROSSCOMPILING_EMULATOR="$wine64" >/dev/null
  cmake --build "$wbuild" -j"${FUZZ_JOBS:-$(nproc)}" --target "${windows_targets[@]/%/_fuzz_replay}"
  export WINEPREFIX="$wbuild/wineprefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
  "$wineserver" -p
  trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT
  # Wine's own services start here, away from the workers' output.
  "$wine64" wineboot -i >"$build/wineboot.log" 2>&1 || { echo "Wine could not set up $WINEPREFIX"; cat "$build/wineboot.log"; exit 1; }
  wine_targets=("${windows_targets[@]}")
fi

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1

per_target=$(( workers / (${#targets[@]} + ${#wine_targets[@]}) ))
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

# One Windows target: its workers, each the driver under Wine on the seed
# corpus with a seed of its own, logging to fuzz-N.log.
run_wine_target() {
  local target=$1 logs="$build/logs/wine-$target" worker pids=() status=0
  rm -rf "$logs"; mkdir -p "$logs"
  for worker in $(seq 0 $((per_target - 1))); do
    "$wine64" "$wbuild/bin/${target}_fuzz_replay.exe" --time="$seconds" --seed=$((RANDOM * 32768 + RANDOM)) \
      --timeout=60 --artifact-prefix="$build/artifacts/wine-$target-" "$root/fuzz/corpus/$target" \
      >"$logs/fuzz-$worker.log" 2>&1 &
    pids+=("$!")
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  return $status
}

mkdir -p "$build/artifacts"
echo "=== ${#targets[@]} targets$([ ${#wine_targets[@]} -gt 0 ] && echo " and ${#wine_targets[@]} under Wine"), ${seconds}s each, $per_target worker(s) each$([ $sequential = 1 ] && echo ', one after the other')"
declare -A status
declare -A before
for target in "${targets[@]}"; do
  before[$target]=$(ls "$build/artifacts" | grep -c "^$target-" || true)
done
for target in "${wine_targets[@]}"; do
  before[wine-$target]=$(ls "$build/artifacts" | grep -c "^wine-$target-" || true)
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
for target in "${wine_targets[@]}"; do
  if [ $sequential = 1 ]; then
    s=0; run_wine_target "$target" || s=$?; status[wine-$target]=$s
  else
    run_wine_target "$target" &
    pids+=("$!")
  fi
done
if [ $sequential = 0 ]; then
  i=0
  for target in "${targets[@]}"; do
    s=0; wait "${pids[$i]}" || s=$?; status[$target]=$s; i=$((i + 1))
  done
  for target in "${wine_targets[@]}"; do
    s=0; wait "${pids[$i]}" || s=$?; status[wine-$target]=$s; i=$((i + 1))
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
for target in "${wine_targets[@]}"; do
  logs="$build/logs/wine-$target"
  runs=0
  for log in "$logs"/fuzz-*.log; do
    # Wine writes its lines with CR LF.
    n=$(tr -d '\r' <"$log" | sed -n 's/^stat::number_of_executed_units: *//p' | tail -1)
    runs=$((runs + ${n:-0}))
  done
  findings=$(( $(ls "$build/artifacts" | grep -c "^wine-$target-" || true) - ${before[wine-$target]} ))
  line="wine_$target: $runs executions, no coverage (the fuzz driver under Wine), $findings new findings"
  if [ "${status[wine-$target]}" -ne 0 ] || [ "$findings" -gt 0 ]; then
    line="$line -- FAILED (exit ${status[wine-$target]})"
    failed=1
    echo "$line"
    grep -h -B3 'fuzz driver: ' "$logs"/fuzz-*.log | head -40 || true
  fi
  summary+=("$line")
done
echo "=== fuzz summary"
printf '%s\n' "${summary[@]}"

if [ $coverage = 1 ]; then
  scripts/fuzz-coverage.sh "$build" "${targets[@]}" || failed=1
fi
exit $failed
