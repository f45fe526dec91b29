#!/usr/bin/env bash
# Runs every test suite there is, installing what each needs when absent:
# the native Linux suite with GCC, followed by the SDK suite on that same
# build; the Linux suite with clang under the sanitizers; the 64-bit and
# 32-bit Windows suites under Wine; the Linux aarch64 suite under qemu; the
# fuzz smoke run.
#
# Suites run side by side (SUITE_JOBS; by default half the processors, at
# least 2 and at most 4), the emulated ones first, so their long runs under
# qemu and Wine overlap the other suites' builds. Each suite's output goes to
# build/logs/SUITE.log (kept) and is printed whole when the suite fails; a
# line says when each ends. The closing lines list each suite as ran, built
# only (with the reason the suite gave on its "BUILT ONLY: " line) or FAILED,
# with its tests, and then all tests:
#   tests: N passed, N failed, N skipped
# A suite's tests are what ctest counted in its log (a test that skipped
# itself is counted as skipped, not passed), plus what the suite ran outside
# ctest, which it reports on a line "tests outside ctest: N passed, N failed,
# N skipped". The exit status is 0 only when no suite failed.
set -uo pipefail
cd "$(dirname "$0")/.."
suites=(windows32 aarch64 linux windows clang fuzz)
half=$(( $(nproc) / 2 ))
default_jobs=$(( half < 2 ? 2 : (half > 4 ? 4 : half) ))
jobs=${SUITE_JOBS:-$default_jobs}
logs=build/logs
mkdir -p "$logs"
started=$(date +%s)

declare -A suite_of=() begun_at=() outcome=() took=()
finish() {
  local pid=$1 status=$2
  local suite=${suite_of[$pid]}
  took[$suite]=$(( $(date +%s) - ${begun_at[$pid]} ))
  if [ "$status" -eq 0 ]; then
    outcome[$suite]=passed
    echo "=== suite $suite ended (${took[$suite]} s)"
  else
    outcome[$suite]="FAILED, exit status $status"
    echo "=== suite $suite FAILED (${took[$suite]} s, exit status $status); its output ($logs/$suite.log):"
    cat "$logs/$suite.log"
    echo "=== end of suite $suite"
  fi
  unset "suite_of[$pid]"
}

# One suite's commands. The SDK suite installs from the Linux suite's build
# instead of building the package a second time.
run_suite() {
  case "$1" in
    linux) bash scripts/test-linux.sh && SDK_BUILD=build/linux bash scripts/test-sdk.sh ;;
    *) bash "scripts/test-$1.sh" ;;
  esac
}

# The tests in a suite's log: "PASSED FAILED SKIPPED". From each ctest
# summary ("N% tests passed, F tests failed out of T", where T counts the
# skipped tests among the passed) and the "(Skipped)" and "(Disabled)" tests
# listed after it; and from the suite's own "tests outside ctest:" lines.
count_tests() {
  awk '
    /tests passed, [0-9]+ tests? failed out of [0-9]+/ {
      for (i = 1; i <= NF; i++) {
        if ($i == "failed" && $(i + 1) == "out") { f = $(i - 2); t = $(i + 3) }
      }
      total += t; failed += f
    }
    /^[ \t]*[0-9]+ - .* \(Skipped\)$/ { skipped_in_total++ }
    /^[ \t]*[0-9]+ - .* \(Disabled\)$/ { disabled++ }
    /^tests outside ctest: [0-9]+ passed, [0-9]+ failed, [0-9]+ skipped$/ {
      outside_passed += $4; outside_failed += $6; outside_skipped += $8
    }
    END {
      printf "%d %d %d\n", total - failed - skipped_in_total + outside_passed, failed + outside_failed,
        skipped_in_total + disabled + outside_skipped
    }' "$1"
}

for suite in "${suites[@]}"; do
  while [ "${#suite_of[@]}" -ge "$jobs" ]; do
    wait -n -p done_pid; finish "$done_pid" $?
  done
  echo "=== suite $suite started"
  run_suite "$suite" > "$logs/$suite.log" 2>&1 &
  suite_of[$!]=$suite
  begun_at[$!]=$(date +%s)
done
while [ "${#suite_of[@]}" -gt 0 ]; do
  wait -n -p done_pid; finish "$done_pid" $?
done

echo "=== all suites took $(( $(date +%s) - started )) s ($jobs side by side); logs in $logs/"
all_passed=0 all_failed=0 all_skipped=0 suites_failed=0
for suite in "${suites[@]}"; do
  read -r p f s < <(count_tests "$logs/$suite.log")
  all_passed=$((all_passed + p)); all_failed=$((all_failed + f)); all_skipped=$((all_skipped + s))
  tests="$p passed, $f failed, $s skipped; ${took[$suite]} s"
  if [ "${outcome[$suite]}" != passed ]; then
    echo "$suite: ${outcome[$suite]} ($tests)"
    suites_failed=$((suites_failed + 1))
  elif reason=$(grep -m1 '^BUILT ONLY: ' "$logs/$suite.log"); then
    echo "$suite: built only: ${reason#BUILT ONLY: } ($tests)"
  else
    echo "$suite: ran ($tests)"
  fi
done
echo "tests: $all_passed passed, $all_failed failed, $all_skipped skipped"
[ "$suites_failed" -eq 0 ]
