#!/usr/bin/env bash
# Makes the test sessions' certificates, once, into DIR: a certificate authority of their own
# (ca.der, which tests/support/trust_test_ca installs into the Wine prefix's trusted roots), one
# that nothing trusts, and a server certificate for each TLS address nginx serves. A loopback
# address's certificate names it as CN and as IP and DNS alternative names: Wine's SChannel
# checks the DNS name. Usage: test-certificates.sh DIR NGINX_ADDRESS
set -euo pipefail
dir=$1
nginx_address=$2
mkdir -p "$dir"
cd "$dir"

authority() { # name subject
    [ -f "$1.pem" ] && return 0
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -days 3650 -subj "/CN=$2" \
        -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
    openssl x509 -in "$1.pem" -outform der -out "$1.der"
}

stamp() { date -u -d "$1" +%Y%m%d%H%M%SZ; }

# A server certificate FILE for the name NAME from authority ISSUER, valid from START to END.
server() { # file name issuer start end
    local file=$1 name=$2 issuer=$3
    [ -f "$file.pem" ] && return 0
    local work
    work=$(mktemp -d)
    openssl req -newkey rsa:2048 -nodes -keyout "$file.key" -out "$work/request.csr" -subj "/CN=$name" 2>/dev/null
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\n' >"$work/extensions"
    printf 'extendedKeyUsage=serverAuth\nsubjectAltName=IP:%s,DNS:%s\n' "$name" "$name" >>"$work/extensions"
    : >"$work/index.txt"
    openssl rand -hex 8 >"$work/serial"
    printf '[ca]\ndefault_ca=test\n[test]\ndatabase=%s/index.txt\nnew_certs_dir=%s\nserial=%s/serial\n' \
        "$work" "$work" "$work" >"$work/ca.cnf"
    printf 'default_md=sha256\npolicy=any\nunique_subject=no\n[any]\ncommonName=supplied\n' >>"$work/ca.cnf"
    # openssl ca, unlike openssl x509, takes any validity dates: the expired one lies in the past.
    openssl ca -batch -notext -config "$work/ca.cnf" -cert "$issuer.pem" -keyfile "$issuer.key" \
        -in "$work/request.csr" -out "$file.pem" -startdate "$4" -enddate "$5" -extfile "$work/extensions" 2>/dev/null
    rm -rf "$work"
}

authority ca "Skimlet Test CA"
authority untrusted-ca "Skimlet Untrusted CA"
from=$(stamp '-1 day')
until=$(stamp '+10 years')
server good-80 127.0.0.80 ca "$from" "$until"
server expired-81 127.0.0.81 ca 20200101000000Z 20210101000000Z
server wrong-name-82 127.0.0.98 ca "$from" "$until"
server untrusted-83 127.0.0.83 untrusted-ca "$from" "$until"
server good-84 127.0.0.84 ca "$from" "$until"
# For openssl's own server, which the feed check tool's test starts to ask for a renegotiation.
server good-88 127.0.0.88 ca "$from" "$until"
server "nginx-$nginx_address" "$nginx_address" ca "$from" "$until"
