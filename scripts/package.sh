#!/usr/bin/env bash
# The release package: builds everything and copies dist/Skimlet-<version>.zip out of the build
# (Skimlet.dll, skimlet-feedcheck.exe, skimlet-feeds.exe, the commented Skimlet.rc and the user
# guide).
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${SKIMLET_BUILD_DIR:-$repo/build}

bash "$repo/scripts/build.sh" >/dev/null
# The build writes the package's name with the version it was made with.
source "$build/identity.env"
mkdir -p "$repo/dist"
cp "$build/dist/$SKIMLET_PACKAGE_NAME" "$repo/dist/"
echo "$repo/dist/$SKIMLET_PACKAGE_NAME"
echo "Skimlet.dll in the package: $(stat -c %s "$build/dist/stage/Skimlet.dll") bytes"
