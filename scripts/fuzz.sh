#!/usr/bin/env bash
# Runs the fuzz targets of the engine for as long as one asks, keeping what they learn:
#   scripts/fuzz.sh [TARGET] [--seconds N | --runs N]
# TARGET is one of document_reader, xml_guard, http_request, feed_model, browser_link,
# location_resolution, chunked_body (default: each in turn);
# the default length is 60 seconds a target. The corpus grows in <build>/fuzz/corpus/TARGET;
# an input that fails is kept in <build>/fuzz/crashes/TARGET and printed, and the exit code is 1.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${SKIMLET_BUILD_DIR:-$repo/build}

usage() {
    echo "usage: scripts/fuzz.sh [TARGET] [--seconds N | --runs N]" >&2
    exit 2
}

target=""
limit=(-max_total_time=60)
while [ $# -gt 0 ]; do
    case "$1" in
    --seconds) [ $# -ge 2 ] || usage; limit=(-max_total_time="$2"); shift 2 ;;
    --runs) [ $# -ge 2 ] || usage; limit=(-runs="$2"); shift 2 ;;
    -*) usage ;;
    *) [ -z "$target" ] || usage; target=$1; shift ;;
    esac
done

if [ -f "$build/CMakeCache.txt" ]; then
    cmake --build "$build" --target skimlet_fuzz >/dev/null
else
    bash "$repo/scripts/build.sh" >/dev/null
fi
source "$build/fuzz/targets.env"
if [ -n "$target" ]; then
    [[ " ${fuzz_targets[*]} " == *" $target "* ]] || { echo "fuzz: no target $target (${fuzz_targets[*]})" >&2; exit 2; }
    fuzz_targets=("$target")
fi

failed=0
for name in "${fuzz_targets[@]}"; do
    corpus=$build/fuzz/corpus/$name
    crashes=$build/fuzz/crashes/$name
    log=$build/fuzz/logs/$name.log
    mkdir -p "$corpus" "$crashes" "$(dirname "$log")"
    dictionary_var=${name}_dictionary
    seeds_var=${name}_seeds[@]
    options=(-max_len="$fuzz_max_len" -timeout=60 -print_final_stats=1 -artifact_prefix="$crashes/" "${limit[@]}")
    [ -z "${!dictionary_var}" ] || options+=(-dict="${!dictionary_var}")
    echo "fuzz: $name (log $log)"
    status=0
    "$build/fuzz/build/${name}_fuzzer" "${options[@]}" "$corpus" "${!seeds_var}" >"$log" 2>&1 || status=$?
    grep -E '^#[0-9]+[[:space:]]+DONE|^Done|^stat::' "$log" || true
    echo "corpus: $(find "$corpus" -type f | wc -l) inputs in $corpus"
    if [ "$status" -ne 0 ]; then
        failed=1
        tail -n 60 "$log"
        for input in "$crashes"/*; do
            [ -f "$input" ] || continue
            echo "failing input $input (replay: $build/fuzz/build/${name}_fuzzer $input):"
            od -A d -c "$input" | head -n 40
        done
    fi
done
exit "$failed"
