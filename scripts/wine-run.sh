#!/usr/bin/env bash
# Runs a Windows program under Wine in the build tree's private prefix; CTest's emulator.
# The prefix, display and locale come from the environment that scripts/test.sh sets up.
: "${WINEPREFIX:?WINEPREFIX must name the build tree prefix (run through scripts/test.sh)}"
export WINEDEBUG=${WINEDEBUG:--all}
wine "$@"
status=$?
# Wine 8 itself sometimes dies of SIGSEGV while a process ends under load (about one run in
# a thousand, with Secur32 loaded): a thread Wine starts during the teardown reads its freed
# thread data. A fault in the program's own code ends it with an exception code instead, and
# no test exits with 139 itself: only this status is taken for Wine's, and run again once.
if [ "$status" -eq 139 ]; then
    echo "wine-run: Wine died of SIGSEGV at the end of the process; running the program again" >&2
    exec wine "$@"
fi
exit "$status"
