#!/usr/bin/env bash
# Runs the random drive of the plugin in the development host (host_random_drive_test) on a
# display and Wine of its own: larger than the test command does, or one seed again.
#   bash scripts/random_drive.sh [--steps N] [--seed N] [--runs N]
# --steps: steps per run (default 1000, the test command's size); --seed: the first run's seed
# (default: one drawn at random), each further run takes the next; --runs: how many runs (default 1).
# A failure prints its seed and step; "--seed S --steps N" replays it up to that step.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${SKIMLET_BUILD_DIR:-$repo/build}
steps=1000 seed= runs=1
while [ $# -gt 0 ]; do
    case $1 in
    --steps) steps=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "usage: $0 [--steps N] [--seed N] [--runs N]" >&2; exit 2 ;;
    esac
done

source "$repo/scripts/session.sh"
trap session_stop EXIT
session_start_display
session_start_wine

# Without --seed every run takes a seed of its own, printed with its figures.
[ -n "$seed" ] || seed=$(( (RANDOM << 15) | RANDOM ))
failed=0
for run in $(seq 1 "$runs"); do
    export SKIMLET_RANDOM_SEED=$((seed + run - 1))
    # Its feeds' names go to a name server of its own that never answers.
    SKIMLET_RANDOM_STEPS=$steps "$repo/tests/support/silent_resolver_run.sh" 127.0.0.63 \
        "$build/tests/host/host_random_drive_test.exe" --gtest_brief=1 || failed=$((failed + 1))
done
echo "random drive: $runs run(s) of $steps steps, $failed failed"
[ "$failed" -eq 0 ]
