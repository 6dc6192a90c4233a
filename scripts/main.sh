#!/usr/bin/env bash
# The main job: builds everything, serves the bundled sample feeds from the project's nginx on
# 127.0.0.1:80 and shows, with the feed check tool, what the plugin would store for each.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${SKIMLET_BUILD_DIR:-$repo/build}

bash "$repo/scripts/build.sh" >/dev/null

source "$repo/scripts/session.sh"
trap session_stop EXIT
session_start_wine
session_start_nginx

for feed in news-rss.xml science-rdf.xml broken.xml; do
    url="http://$SKIMLET_NGINX_ADDRESS/$feed"
    echo "== $url"
    "$repo/scripts/wine-run.sh" "$build/tools/skimlet-feedcheck.exe" "$url" || true
    echo
done
