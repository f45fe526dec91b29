#!/usr/bin/env bash
# Runs every test suite there is, installing what each needs when absent:
# the native Linux suite with GCC, followed by the SDK suite on that same
# build; the Linux suite with clang under the sanitizers; the 64-bit and
# 32-bit Windows suites under Wine; the Linux aarch64 suite under qemu; the
# fuzz smoke run.
#
# Two suites run side by side (SUITE_JOBS), the emulated ones first, so their
# long runs under qemu and Wine overlap the other suites' builds. Each suite's
# output goes to build/logs/SUITE.log and is printed whole when the suite
# fails; a line per suite says how it ended and how long it took.
set -uo pipefail
cd "$(dirname "$0")/.."
suites=(windows32 aarch64 linux windows clang fuzz)
jobs=${SUITE_JOBS:-2}
logs=build/logs
mkdir -p "$logs"
started=$(date +%s)

passed=0
failed=0
declare -A suite_of=() begun_at=()
finish() {
  local pid=$1 status=$2
  local suite=${suite_of[$pid]}
  local took=$(( $(date +%s) - ${begun_at[$pid]} ))
  if [ "$status" -eq 0 ]; then
    echo "=== suite $suite passed ($took s)"
    passed=$((passed + 1))
  else
    echo "=== suite $suite FAILED ($took s, exit status $status); its output ($logs/$suite.log):"
    cat "$logs/$suite.log"
    echo "=== end of suite $suite"
    failed=$((failed + 1))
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
echo "all suites took $(( $(date +%s) - started )) s"
echo "suites: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
