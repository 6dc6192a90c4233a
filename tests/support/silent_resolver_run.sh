#!/usr/bin/env bash
# silent_resolver_run.sh ADDRESS PROGRAM [ARGUMENTS...] — runs a test program (through the
# tests' Wine runner) in a mount namespace of its own whose /etc/resolv.conf names only the
# silent name server the program itself serves on ADDRESS:53. Its lookups give up after 5 s, so
# a test sees a lookup that a stop left end within its time. Needs root (the tests run as root).
# Wine opens files through its server, outside the namespace, so the program cannot read the
# file it resolves with: SKIMLET_SILENT_RESOLVER tells it, once the file is in place.
set -euo pipefail
address=$1
shift
runner="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/wine-run.sh"
conf=$(mktemp)
trap 'rm -f "$conf"' EXIT
printf 'nameserver %s\noptions timeout:5 attempts:1\n' "$address" >"$conf"
unshare --mount --propagation private sh -c \
    'mount --bind "$0" /etc/resolv.conf && SKIMLET_SILENT_RESOLVER="$1" && export SKIMLET_SILENT_RESOLVER && shift && exec "$@"' \
    "$conf" "$address" "$runner" "$@"
