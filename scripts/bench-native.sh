#!/usr/bin/env bash
# Builds TinyXML, the plugin's document reader and tests/bench/document_native.cpp with the
# machine's own compiler (g++, or $CXX; the flags of the RelWithDebInfo build) and prints
# TinyXML's native parse of skimlet-bench's documents and the reader's read beside it. TinyXML's
# files come from the build tree's copies where the build changes them, as the plugin takes them,
# but without the plugin's character classes: the figure is TinyXML as a native build makes it.
# The reader's few Windows calls (the code page conversion) come from the fuzz build's stand-in.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${SKIMLET_BUILD_DIR:-$repo/build}
tinyxml=${TINYXML_SOURCE_DIR:-/opt/skimlet-deps/tinyxml}
cxx=${CXX:-g++}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

source_of() {
    if [ -f "$build/tinyxml/$1" ]; then echo "$build/tinyxml/$1"; else echo "$tinyxml/$1"; fi
}
[ -f "$build/tinyxml/tinyxmlparser.cpp" ] || bash "$repo/scripts/build.sh" >/dev/null
"$cxx" -std=c++17 -O2 -g -DNDEBUG -w -I"$(dirname "$(source_of tinyxml.h)")" -I"$tinyxml" -I"$repo" \
    -I"$repo/tests/fuzz/win32" -o "$out/document-native" \
    "$repo/tests/bench/document_native.cpp" "$repo/tests/bench/bench_documents.cpp" \
    "$repo/engine/feed_document_reader.cpp" "$repo/engine/xml_guard.cpp" "$repo/engine/feed_model.cpp" \
    "$repo/engine/relative_link.cpp" "$repo/engine/document_code_page.cpp" "$repo/kit/code_pages.cpp" \
    "$repo/kit/ansi_table.cpp" "$repo/tests/fuzz/win32/code_pages.cpp" \
    "$(source_of tinyxml.cpp)" "$(source_of tinystr.cpp)" "$(source_of tinyxmlerror.cpp)" "$(source_of tinyxmlparser.cpp)"
echo "host: $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg), $("$cxx" --version | head -1), $(date -u '+%Y-%m-%d %H:%M UTC')"
"$out/document-native"
