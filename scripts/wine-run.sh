#!/usr/bin/env bash
# Runs a Windows program under Wine in the build tree's private prefix; CTest's emulator.
# The prefix, display and locale come from the environment that scripts/test.sh sets up.
: "${WINEPREFIX:?WINEPREFIX must name the build tree prefix (run through scripts/test.sh)}"
export WINEDEBUG=${WINEDEBUG:--all}
exec wine "$@"
