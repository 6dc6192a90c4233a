#!/usr/bin/env bash
# Brings a Debian 12 machine to the state the build and the tests need: MinGW-w64 for i686,
# 32-bit Wine, Xvfb, CMake, nginx, GoogleTest sources, TinyXML's Debian source package with
# Debian's patches applied, clang with its sanitizer and fuzzer runtimes (the fuzz tests),
# openssl (the test certificates) and 32-bit GnuTLS, which Wine's SChannel speaks TLS through.
# Idempotent: on a ready machine it only checks and returns.
set -euo pipefail

DEPS_DIR=${SKIMLET_DEPS_DIR:-/opt/skimlet-deps}
TINYXML_DIR="$DEPS_DIR/tinyxml"

need_packages=(g++-mingw-w64-i686 cmake xvfb nginx-light googletest wine wine32:i386 python3 zip unzip
    clang libclang-rt-14-dev llvm openssl libgnutls30:i386)

ready() {
    command -v i686-w64-mingw32-g++-posix >/dev/null &&
    command -v wine >/dev/null &&
    command -v Xvfb >/dev/null && command -v cmake >/dev/null && command -v nginx >/dev/null &&
    command -v zip >/dev/null && command -v openssl >/dev/null &&
    command -v clang++ >/dev/null && command -v llvm-symbolizer >/dev/null &&
    dpkg -s libclang-rt-14-dev >/dev/null 2>&1 &&
    [ -f /usr/src/googletest/CMakeLists.txt ] && [ -f "$TINYXML_DIR/tinyxml.cpp" ] &&
    dpkg -s wine32:i386 >/dev/null 2>&1 && dpkg -s libgnutls30:i386 >/dev/null 2>&1
}

if ready; then
    exit 0
fi

export DEBIAN_FRONTEND=noninteractive

if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
fi

# Source packages come from the same archive and suite as the binaries.
bash "$(dirname "${BASH_SOURCE[0]}")/apt-deb-src.sh" /etc/apt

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
