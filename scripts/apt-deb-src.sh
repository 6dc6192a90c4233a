#!/usr/bin/env bash
# Makes sure apt can fetch source packages: when the apt directory (default /etc/apt) has no
# deb-src entry, writes deb-src entries derived from the machine's own entries for its Debian
# release, with their addresses, suites, components and signing keys. No archive is named here.
set -euo pipefail
apt_dir=${1:-/etc/apt}
codename=${2:-$(. /etc/os-release && echo "${VERSION_CODENAME:-}")}

has_deb_src() {
    grep -qs '^Types:.*deb-src' "$apt_dir"/sources.list.d/*.sources ||
        grep -qs '^[[:space:]]*deb-src[[:space:]]' "$apt_dir"/sources.list "$apt_dir"/sources.list.d/*.list
}

# deb822 stanzas whose Types hold deb and whose Suites hold the release or one of its suites.
derive_deb822_sources() {
    local file
    for file in "$apt_dir"/sources.list.d/*.sources; do
        if [ -f "$file" ]; then cat "$file"; echo; fi
    done | awk -v codename="$codename" '
        function flush() {
            if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " codename "[ -]")) {
                printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n", uris, suites, components
                if (signed != "") printf "Signed-By:%s%s\n", (substr(signed, 1, 1) == "\n" ? "" : " "), signed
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

# One-line "deb [options] uri suite components" entries for the release, as deb-src lines.
derive_one_line_sources() {
    local file
    for file in "$apt_dir"/sources.list "$apt_dir"/sources.list.d/*.list; do
        if [ -f "$file" ]; then cat "$file"; fi
    done | awk -v codename="$codename" '$1 == "deb" {
        i = 2
        if ($2 ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
        suite = $(i + 1)
        if (suite == codename || index(suite, codename "-") == 1) { sub(/^deb/, "deb-src"); print }
    }'
}

if has_deb_src; then
    exit 0
fi
write_derived() {
    local target=$1 text=$2
    if [ -n "$text" ]; then printf '%s\n' "$text" >"$target"; fi
}
write_derived "$apt_dir/sources.list.d/skimlet-deb-src.sources" "$(derive_deb822_sources)"
write_derived "$apt_dir/sources.list.d/skimlet-deb-src.list" "$(derive_one_line_sources)"
has_deb_src || { echo "apt-deb-src: no entry for Debian $codename in $apt_dir to take deb-src from" >&2; exit 1; }
