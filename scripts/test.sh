#!/usr/bin/env bash
# Builds everything and runs the tests: unit tests of the Windows code under Wine, through CTest,
# in a session of their own (display, Wine, nginx). Without arguments every test runs;
# `-R REGEX` (and any other CTest option given) chooses, e.g. `bash scripts/test.sh -R list_view`.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${SKIMLET_BUILD_DIR:-$repo/build}

bash "$repo/scripts/build.sh"

source "$repo/scripts/session.sh"
trap session_stop EXIT
session_start_display
session_start_wine
session_start_nginx

ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300 "$@"
