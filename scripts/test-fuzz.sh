#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset, in build-fuzz/) and runs each
# one for a bounded time on its seed corpus, failing on any crash, sanitizer
# report, leak or broken invariant. A longer run:
#   FUZZ_SECONDS=3600 bash scripts/test-fuzz.sh
# (seconds per target; new inputs found go to build-fuzz/fuzz-corpus/, crashes
# to build-fuzz/fuzz-artifacts/). --build-only builds the targets and stops.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
targets=(fuzz_vekapi fuzz_profile fuzz_settings)
# Another folder than the preset's, for a run beside CI's.
build=${FUZZ_BUILD_DIR:-build-fuzz}

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
[ "${1:-}" != --build-only ] || exit 0

# fuzz TARGET: one target's bounded run; its status is the run's.
fuzz() {
  local target=$1
  local work=$build/fuzz-corpus/$target artifacts=$build/fuzz-artifacts/$target/
  mkdir -p "$work" "$artifacts"
  # The first folder collects what the run finds; the seeds stay untouched.
  "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=16384 -print_final_stats=1 -artifact_prefix="$artifacts" \
    "$work" "tests/fuzz/corpus/$target" >"$build/fuzz-$target.log" 2>&1
}

# Each target is one process: as many run side by side as there are jobs.
declare -A pid_of
running=0
for target in "${targets[@]}"; do
  if [ $running -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz "$target" &
  pid_of[$target]=$!
  running=$((running + 1))
done

status=0
for target in "${targets[@]}"; do
  log=$build/fuzz-$target.log
  if wait "${pid_of[$target]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$target: ${runs:-?} executions in ${seconds} s, no fault"
  else
    status=1
    echo "$target: FAULT (log $log, input in $build/fuzz-artifacts/$target/)"
    grep -E "invariant broken|ERROR:|SUMMARY:" "$log" | head -5 || true
  fi
done
exit $status
