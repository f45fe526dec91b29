#!/usr/bin/env bash
# Source coverage of the fuzzers' corpora: builds the fuzz targets again with
# llvm-cov's instrumentation into FUZZ_BUILD-coverage, replays each target's
# corpus once (no fuzzing), and writes the report of every source file they
# reach (the fuzzers' own files and the tests left out) to
# FUZZ_BUILD/coverage/: report.txt (per file: regions, functions, lines),
# html/ (line by line), and below-80.txt, the files under 80 % of lines.
#
# Usage: scripts/fuzz-coverage.sh [--corpus-root DIR] [FUZZ_BUILD [TARGET...]]
#   --corpus-root DIR  the corpora to replay, DIR/TARGET (default
#                      FUZZ_BUILD/corpus, what campaigns grew; fuzz/corpus for
#                      the seeds alone)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
corpus_root=
if [ "${1:-}" = "--corpus-root" ]; then corpus_root=$2; shift 2; fi
build=${1:-build/fuzz}
shift || true
case "$build" in /*) ;; *) build="$root/$build" ;; esac
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(utf8_conversion enum_list_iterator host_calls file_path drawing export_table command_line)
corpus_root=${corpus_root:-$build/corpus}
case "$corpus_root" in /*) ;; *) corpus_root="$root/$corpus_root" ;; esac

scripts/install-deps.sh llvm
covbuild="$build-coverage"
cmake --preset fuzz -B "$covbuild" -DMPSDK_FUZZ_COVERAGE=ON >/dev/null
cmake --build "$covbuild" -j"${FUZZ_JOBS:-$(nproc)}" --target fuzzers

out="$build/coverage"
rm -rf "$out"; mkdir -p "$out/profiles"
export ASAN_OPTIONS=detect_leaks=0
objects=()
for target in "${targets[@]}"; do
  corpus="$corpus_root/$target"
  if [ ! -d "$corpus" ] || [ -z "$(ls "$corpus")" ]; then
    echo "fuzz-coverage: no corpus for $target in $corpus_root" >&2
    exit 1
  fi
  LLVM_PROFILE_FILE="$out/profiles/$target-%p.profraw" \
    "$covbuild/bin/fuzz_$target" -runs=0 -timeout=30 -rss_limit_mb=4096 "$corpus" >"$out/$target.log" 2>&1 || {
      echo "fuzz-coverage: the replay of $target failed (see $out/$target.log)" >&2; exit 1; }
  objects+=(-object "$covbuild/bin/fuzz_$target")
done
llvm-profdata merge -sparse "$out"/profiles/*.profraw -o "$out/all.profdata"
ignore='(/fuzz/|/tests/|/usr/|/build)'
llvm-cov report "${objects[@]}" -instr-profile="$out/all.profdata" -ignore-filename-regex="$ignore" >"$out/report.txt"
llvm-cov show "${objects[@]}" -instr-profile="$out/all.profdata" -ignore-filename-regex="$ignore" \
  -format=html -output-dir="$out/html" >/dev/null
# Columns: file, regions, missed, cover, functions, missed, executed, lines, missed, cover, ...
awk -v root="$root/" 'NR > 2 && $1 != "TOTAL" && $10 ~ /%$/ { c = $10; sub("%", "", c); if (c + 0 < 80) { f = $1; sub(root, "", f); print c "% " f } }' \
  "$out/report.txt" | sort -n >"$out/below-80.txt"
echo "=== coverage of $(basename "$corpus_root") corpora (lines): $(awk '$1 == "TOTAL" { print $10 }' "$out/report.txt")"
echo "files under 80 % of lines ($(wc -l <"$out/below-80.txt")), in $out/below-80.txt:"
cat "$out/below-80.txt"
