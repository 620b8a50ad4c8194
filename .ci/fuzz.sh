#!/usr/bin/env bash
# Builds the two libFuzzer targets with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang) and runs each for a bounded time from a
# scratch copy of the committed seed corpus.  Any crash, hang, leak,
# sanitizer report or broken invariant fails the script; the inputs that
# found it are copied to fuzz/findings/.
#
#   FUZZ_SECONDS   time per target (default 60)
#   FUZZ_BUILD_DIR build folder (default build-fuzz beside the sources)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}

CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENGINEERS_FUZZERS=ON -DENGINEERS_TESTS=OFF \
  -DENGINEERS_WERROR=ON
cmake --build "$build" --target dialogue_fuzzer data_file_fuzzer -j "$(nproc)"

# Every save and report is synced to the disk; in memory that costs nothing,
# on a real disk it would cut the runs a hundredfold.
base=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then base=/dev/shm; fi
scratch=$(mktemp -d "$base/engineers-fuzz-ci.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/tmp"

failed=0

# run_target NAME MAX_LEN [FLAGS...]
run_target() {
  local name=$1 max_len=$2
  shift 2
  local corpus=$scratch/corpus/$name artifacts=$scratch/findings/$name
  local log=$scratch/$name.log status=0
  mkdir -p "$corpus" "$artifacts"
  cp "$root/fuzz/corpus/$name/." "$corpus/" -R
  echo "== fuzzing ${name}_fuzzer for ${seconds}s"
  TMPDIR=$scratch/tmp \
  ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/${name}_fuzzer" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len="$max_len" -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$@" "$corpus" </dev/null >"$log" 2>&1 || status=$?

  local cov
  cov=$(grep -E '^#[0-9]+[[:space:]]+(DONE|INITED|NEW|REDUCE|pulse)' "$log" | tail -n 1 || true)
  echo "last status: ${cov:-none}"
  grep -E '^stat::' "$log" || true

  local reports
  reports=$(grep -cE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|fuzz invariant broken|^SUMMARY: ' "$log" || true)
  if [ "$status" -ne 0 ] || [ "$reports" -ne 0 ] || [ -n "$(ls -A "$artifacts")" ]; then
    echo "!! ${name}_fuzzer failed (exit status $status)"
    tail -n 60 "$log"
    mkdir -p "$root/fuzz/findings/$name"
    for f in "$artifacts"/*; do
      [ -e "$f" ] || continue
      cp "$f" "$root/fuzz/findings/$name/"
      echo "-- $(basename "$f") ($(wc -c <"$f") bytes):"
      od -An -c "$f" | head -n 40
    done
    failed=$((failed + 1))
  fi
}

run_target dialogue 4096 -dict="$root/fuzz/dialogue.dict"
run_target data_file 2048

if [ "$failed" -ne 0 ]; then
  echo "fuzzing: $failed of 2 targets found faults"
  exit 1
fi
echo "fuzzing: both targets ran clean"
