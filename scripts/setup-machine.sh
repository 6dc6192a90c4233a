#!/usr/bin/env bash
# Brings a Debian 12 machine to the state the build and the tests need: MinGW-w64 for i686,
# 32-bit Wine, Xvfb, CMake, nginx, GoogleTest sources and TinyXML's Debian source package
# with Debian's patches applied. Idempotent: on a ready machine it only checks and returns.
set -euo pipefail

DEPS_DIR=${SKIMLET_DEPS_DIR:-/opt/skimlet-deps}
TINYXML_DIR="$DEPS_DIR/tinyxml"

need_packages=(g++-mingw-w64-i686 cmake xvfb nginx-light googletest wine wine32:i386 python3 zip unzip)

ready() {
    command -v i686-w64-mingw32-g++-posix >/dev/null &&
    command -v wine >/dev/null &&
    command -v Xvfb >/dev/null && command -v cmake >/dev/null && command -v nginx >/dev/null &&
    command -v zip >/dev/null &&
    [ -f /usr/src/googletest/CMakeLists.txt ] && [ -f "$TINYXML_DIR/tinyxml.cpp" ] &&
    dpkg -s wine32:i386 >/dev/null 2>&1
}

if ready; then
    exit 0
fi

export DEBIAN_FRONTEND=noninteractive

if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
fi

# Source packages come from the same archive and suite as the binaries: the deb-src entries
# are derived from the machine's own entries for its Debian release (addresses, suites, keys).
has_deb_src() {
    grep -qs '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources ||
        grep -qs '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list
}

derive_deb822_sources() {
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        if [ -f "$file" ]; then cat "$file"; echo; fi
    done | awk -v codename="$1" '
        function flush() {
            if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " codename "[ -]")) {
                printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n", uris, suites, components
                if (signed != "") printf "Signed-By: %s\n", signed
                print ""
            }
            types = uris = suites = components = signed = last = ""
        }
        /^[ \t]*#/ { next }
        /^[ \t]*$/ { flush(); next }
        /^[ \t]/ { if (last == "Signed-By") signed = signed "\n" $0; next }
        {
            key = $1; sub(/:$/, "", key); value = $0; sub(/^[^:]*:[ \t]*/, "", value); last = key
            if (key == "Types") types = value
            else if (key == "URIs") uris = value
            else if (key == "Suites") suites = value
            else if (key == "Components") components = value
            else if (key == "Signed-By") signed = value
        }
        END { flush() }'
}

derive_one_line_sources() {
    local file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        if [ -f "$file" ]; then cat "$file"; fi
    done | awk -v codename="$1" '$1 == "deb" {
            suite = $3; if ($2 ~ /^\[/) { for (i = 2; i <= NF && $i !~ /\]$/; i++); suite = $(i + 2) }
            if (suite == codename || index(suite, codename "-") == 1) { sub(/^deb/, "deb-src"); print }
        }'
}

if ! has_deb_src; then
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    derive_deb822_sources "$codename" >/etc/apt/sources.list.d/skimlet-deb-src.sources
    derive_one_line_sources "$codename" >/etc/apt/sources.list.d/skimlet-deb-src.list
    [ -s /etc/apt/sources.list.d/skimlet-deb-src.sources ] || rm -f /etc/apt/sources.list.d/skimlet-deb-src.sources
    [ -s /etc/apt/sources.list.d/skimlet-deb-src.list ] || rm -f /etc/apt/sources.list.d/skimlet-deb-src.list
    has_deb_src || { echo "setup-machine: no Debian $codename entry in the apt sources to take deb-src from" >&2; exit 1; }
fi

apt-get -o DPkg::Lock::Timeout=900 update -qq || apt-get -o DPkg::Lock::Timeout=900 update
apt-get install -o DPkg::Lock::Timeout=900 -y -qq --no-install-recommends "${need_packages[@]}" dpkg-dev >/dev/null

# TinyXML 2.6.2 with Debian's patches (they carry security fixes); built by the project's CMake.
if [ ! -f "$TINYXML_DIR/tinyxml.cpp" ]; then
    work=$(mktemp -d)
    (cd "$work" && apt-get source --download-only tinyxml >/dev/null &&
        dpkg-source -x ./tinyxml_*.dsc src >/dev/null)
    mkdir -p "$DEPS_DIR"
    rm -rf "$TINYXML_DIR"
    mv "$work/src" "$TINYXML_DIR"
    rm -rf "$work"
fi

# Nginx from the package must not hold port 80 on every address: the project runs its own.
if command -v systemctl >/dev/null && systemctl is-active --quiet nginx 2>/dev/null; then
    systemctl stop nginx || true
fi
if [ -f /run/nginx.pid ]; then
    nginx -s stop 2>/dev/null || true
fi

ready || { echo "setup-machine: the machine is still not ready" >&2; exit 1; }
