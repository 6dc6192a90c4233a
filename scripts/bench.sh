#!/usr/bin/env bash
# Builds everything and runs skimlet-bench under Wine on its own Xvfb display, with the session's
# nginx for the TLS figures, printing the figures; arguments go to skimlet-bench (e.g. --runs 20).
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${SKIMLET_BUILD_DIR:-$repo/build}

bash "$repo/scripts/build.sh" >/dev/null

source "$repo/scripts/session.sh"
trap session_stop EXIT
session_start_display
session_start_wine
session_start_nginx

# Other programs' load moves every figure: it is printed with them.
echo "host: $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg), $(wine --version), $(uname -sr), $(date -u '+%Y-%m-%d %H:%M UTC')"
bash "$repo/scripts/wine-run.sh" "$build/tests/bench/skimlet-bench.exe" "$@"
