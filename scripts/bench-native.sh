#!/usr/bin/env bash
# Builds TinyXML and tests/bench/tinyxml_native.cpp with the machine's own g++ (the flags of the
# RelWithDebInfo build) and prints TinyXML's native parse of skimlet-bench's documents.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tinyxml=${TINYXML_SOURCE_DIR:-/opt/skimlet-deps/tinyxml}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

g++ -std=c++17 -O2 -g -DNDEBUG -DTIXML_USE_STL -w -I"$tinyxml" -o "$out/tinyxml-native" \
    "$repo/tests/bench/tinyxml_native.cpp" "$repo/tests/bench/bench_documents.cpp" \
    "$tinyxml/tinyxml.cpp" "$tinyxml/tinystr.cpp" "$tinyxml/tinyxmlerror.cpp" "$tinyxml/tinyxmlparser.cpp"
echo "host: $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg), $(g++ --version | head -1), $(date -u '+%Y-%m-%d %H:%M UTC')"
"$out/tinyxml-native"
