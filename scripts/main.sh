#!/usr/bin/env bash
# The main job: builds everything, serves the bundled sample feeds from the project's nginx on
# 127.0.0.1:80 and :443 (the science feed is asked over https only, the news feed through a
# redirect from http to https, the garden feed is Atom), and runs Skimlet.dll in the development
# host with the bundled settings (samples/demo/), as a user sees it. Halfway through, the server switches to a second version
# of the news feed, so that the next update announces its new items to the notification
# stand-in. With a display of your own (DISPLAY set) the window stays up until you close the
# host's window; without one it runs under Xvfb, saves screenshots and exits.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${SKIMLET_BUILD_DIR:-$repo/build}

bash "$repo/scripts/build.sh" >/dev/null

if [ -n "${DISPLAY:-}" ]; then
    export SKIMLET_OWN_DISPLAY=0
fi
source "$repo/scripts/session.sh"
trap session_stop EXIT

# Two served versions: the samples as they are, and the same with the news feed's next edition.
run="$build/main-job"
rm -rf "$run"
mkdir -p "$run/plugin" "$run/v1" "$run/v2"
cp "$repo"/samples/*.xml "$run/v1/"
cp "$repo"/samples/*.xml "$run/v2/"
cp "$repo/samples/v2/news-rss.xml" "$run/v2/"
ln -s v1 "$run/served"
cp "$build/plugin/Skimlet.dll" "$run/plugin/"
sed "s|://127\.0\.0\.1/|://$SKIMLET_NGINX_ADDRESS/|" "$repo/samples/demo/Skimlet.rc" >"$run/plugin/Skimlet.rc"

win_path() { local path=${1//\//\\}; echo "Z:$path"; }
# Every request sees one version or the other: the link is replaced in one rename.
serve_second_version() {
    ln -s v2 "$run/served.new"
    mv -T "$run/served.new" "$run/served"
}
host_options=(--style "$(win_path "$repo/samples/demo/style.rc")" --log "$(win_path "$run/notifications.log")")
plugin=$(win_path "$run/plugin/Skimlet.dll")

session_start_display
session_start_wine
rm -f "$session_build/nginx/access.log"
session_start_nginx "$run/served"

if [ "${SKIMLET_OWN_DISPLAY:-1}" = 0 ]; then
    "$repo/scripts/wine-run.sh" "$build/host/skimlet-host.exe" "${host_options[@]}" "$plugin" &
    host_pid=$!
    echo "Skimlet runs on $DISPLAY; close the window \"Skimlet development host\" to end."
    # The first update has fetched every enabled feed once the last one was requested.
    until grep -q 'GET /broken.xml' "$session_build/nginx/access.log" 2>/dev/null; do
        kill -0 "$host_pid" 2>/dev/null || break
        sleep 0.2
    done
    serve_second_version
    echo "The news feed has a new edition now; the timer's next update (within a minute) announces it:"
    tail -n +1 -f --pid="$host_pid" "$run/notifications.log" | bash "$repo/scripts/ansi-lines.sh"
    wait "$host_pid"
    exit 0
fi

# Without a display: the script waits for the first update's end, captures the window, waits
# until this command has switched the served version, updates again and captures once more.
screenshot="$run/skimlet.png"
cat >"$run/main-job.txt" <<SCRIPT
# The feeds download side by side and end in any order: the start's update has ended once
# every header shows its feed's title, or, for Broken, why it failed.
wait-text 60000 Broken - ERROR: Error parsing XML file
wait-text 60000 Riverside Courier
wait-text 60000 Fieldstone Science Digest
wait-text 60000 Allotment Notes
# Down twice: the first key selects the first line, the second the news feed's first item.
key down
key down
wait-still 500 30000
capture $(win_path "$screenshot")
wait-file 60000 $(win_path "$run/v2-served")
broadcast @Skimlet.update
wait-log 2 60000
wait-still 500 30000
capture $(win_path "$run/skimlet-v2.png")
# The pointer rests on the news feed's second item: its tip shows the whole text.
hover 108 82
wait-popup 10000 shown
capture-screen $(win_path "$run/skimlet-tip.png")
leave
# This command takes the garden feed off the server: its header says why, its items stay.
wait-file 60000 $(win_path "$run/garden-gone")
broadcast @Skimlet.update
wait-text 60000 Garden - ERROR: Server answered 404 Not Found
wait-text 60000 Riverside Courier
wait-text 60000 Fieldstone Science Digest
wait-text 60000 Broken - ERROR: Error parsing XML file
wait-still 500 30000
capture $(win_path "$run/skimlet-failed.png")
stop
SCRIPT
"$repo/scripts/wine-run.sh" "$build/host/skimlet-host.exe" "${host_options[@]}" \
    --script "$(win_path "$run/main-job.txt")" "$plugin" >"$run/host.out" 2>&1 &
host_pid=$!
for tries in $(seq 1 1200); do
    [ -e "$screenshot" ] && break
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -e "$screenshot" ]; then
    serve_second_version
    touch "$run/v2-served"
    for tries in $(seq 1 1200); do
        [ -e "$run/skimlet-tip.png" ] && break
        kill -0 "$host_pid" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$run/v2/garden-atom.xml"
    touch "$run/garden-gone"
fi
status=0
wait "$host_pid" || status=$?
iconv -f CP1252 -t UTF-8 "$run/host.out"
if [ "$status" -ne 0 ] || [ ! -e "$screenshot" ]; then
    echo "main job: the development host failed (exit code $status)" >&2
    exit 1
fi
echo
echo "Screenshot after the first update: $screenshot"
echo "Screenshot after the news feed's second edition: $run/skimlet-v2.png"
echo "Screenshot with the tip over an item: $run/skimlet-tip.png"
echo "Screenshot with the garden feed gone from the server, its items kept: $run/skimlet-failed.png"
echo "New items announced to the notification stand-in ($run/notifications.log):"
iconv -f CP1252 -t UTF-8 "$run/notifications.log" | sed 's/^/  /'
