# Sourced by the test and main-job commands: one Xvfb display, one wineserver with Wine's
# services already up and the test certificate authority trusted, and the project's nginx on
# 127.0.0.1:80 and :443 (with the TLS test servers), all stopped by session_stop.
# Wine's background services inherit the output of the program that starts them, so they are
# started here with output not captured; otherwise CTest waits for their pipes to close.

session_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
session_build=${SKIMLET_BUILD_DIR:-$session_repo/build}
session_xvfb_pid=
session_nginx_started=
session_certificates="$session_build/tls"
# Tests read the server's address from here; two checkouts on one machine use two addresses.
export SKIMLET_NGINX_ADDRESS=${SKIMLET_NGINX_ADDRESS:-127.0.0.1}

# The ANSI code page under Wine follows the locale; these give 1252.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
export WINEPREFIX="$session_build/wineprefix"
export WINEARCH=win32
export WINEDEBUG=-all
# No Mono or Gecko: their installers would wait for a click that never comes.
export WINEDLLOVERRIDES="mscoree=d;mshtml=d"

session_start_display() {
    if [ -n "${DISPLAY:-}" ] && [ "${SKIMLET_OWN_DISPLAY:-1}" = 0 ]; then
        return 0
    fi
    # Xvfb takes the first free display itself and writes its number once it accepts clients,
    # so two runs that start at the same moment never end up on one display.
    local number_file tries
    number_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" </dev/null >/dev/null 2>&1 &
    session_xvfb_pid=$!
    for tries in $(seq 1 100); do
        if [ -s "$number_file" ]; then
            export DISPLAY=":$(tr -dc 0-9 <"$number_file")"
            rm -f "$number_file"
            return 0
        fi
        kill -0 "$session_xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$number_file"
    echo "session: Xvfb did not start" >&2
    return 1
}

session_start_wine() {
    mkdir -p "$WINEPREFIX"
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1
    # Without a window manager, hiding or destroying a managed window waits for one in vain.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
    # The desktop's explorer keeps the stderr of the program that started it for as long as it
    # lives; started by a test, it would hold that test's output pipe until CTest's time-out. So
    # the keeper starts it first, with nothing to hold, and keeps it until wineserver -k.
    local ready="$session_build/desktop-keeper.ready"
    rm -f "$ready"
    wine "$session_build/tests/desktop_keeper.exe" "$(winepath -w "$ready")" </dev/null >/dev/null 2>&1 &
    local started=
    for _ in $(seq 600); do
        [ -f "$ready" ] && { started=1; break; }
        sleep 0.1
    done
    if [ -z "$started" ]; then
        echo "session: Wine's desktop did not start" >&2
        return 1
    fi
    session_make_certificates || return 1
    if ! wine "$session_build/tests/trust_test_ca.exe" "$(winepath -w "$session_certificates/ca.der")" \
        </dev/null >/dev/null 2>"$session_build/trust_test_ca.log"; then
        echo "session: the test certificate authority was not trusted: $(cat "$session_build/trust_test_ca.log")" >&2
        return 1
    fi
}

# Made once per build tree; the prefix trusts the authority from session_start_wine on.
session_make_certificates() {
    bash "$session_repo/scripts/test-certificates.sh" "$session_certificates" "$SKIMLET_NGINX_ADDRESS" || {
        echo "session: the test certificates could not be made" >&2
        return 1
    }
}

session_start_nginx() {
    local root=${1:-$session_repo/samples}
    local dir="$session_build/nginx"
    mkdir -p "$dir/tmp"
    session_make_certificates || return 1
    # The benchmark's bodies, served on both ports of the TLS test server.
    mkdir -p "$dir/bulk"
    # Not a pipe: under pipefail, yes ended by head's closing would fail the session.
    [ -f "$dir/bulk/2m.xml" ] || head -c 2097152 < <(yes 'abcdefghijklmnopqrstuvwxy') >"$dir/bulk/2m.xml"
    [ -f "$dir/bulk/100k.xml" ] || head -c 102400 "$dir/bulk/2m.xml" >"$dir/bulk/100k.xml"
    : >"$dir/bulk/empty.xml"
    local conf
    for conf in nginx nginx-tls; do
        sed -e "s|@ROOT@|$root|g" -e "s|@DIR@|$dir|g" -e "s|@ADDR@|$SKIMLET_NGINX_ADDRESS|g" \
            -e "s|@TLS@|$session_certificates|g" -e "s|@SESSION_SERVERS@|include $dir/nginx-tls.conf;|" \
            "$session_repo/scripts/$conf.conf" >"$dir/$conf.conf"
    done
    nginx -c "$dir/nginx.conf" -p "$dir" </dev/null
    session_nginx_started=1
}

session_stop() {
    if [ -n "$session_nginx_started" ] && [ -f "$session_build/nginx/nginx.pid" ]; then
        nginx -c "$session_build/nginx/nginx.conf" -p "$session_build/nginx" -s stop 2>/dev/null || true
    fi
    wineserver -k 2>/dev/null || true
    if [ -n "$session_xvfb_pid" ]; then
        kill "$session_xvfb_pid" 2>/dev/null || true
        wait "$session_xvfb_pid" 2>/dev/null || true
    fi
}
