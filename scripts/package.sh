#!/usr/bin/env bash
# The release package: builds everything and copies dist/Skimlet-<version>.zip out of the build
# (Skimlet.dll, skimlet-feedcheck.exe, the commented Skimlet.rc and the user guide).
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${SKIMLET_BUILD_DIR:-$repo/build}

bash "$repo/scripts/build.sh" >/dev/null
version=$(sed -n 's/^project(Skimlet VERSION \([0-9.]*\) .*/\1/p' "$repo/CMakeLists.txt")
mkdir -p "$repo/dist"
cp "$build/dist/Skimlet-$version.zip" "$repo/dist/"
echo "$repo/dist/Skimlet-$version.zip"
