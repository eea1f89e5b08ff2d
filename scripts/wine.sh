#!/usr/bin/env bash
# Runs a Windows program under wine, headless and without questions: a private prefix under build/,
# no debug output, no Mono or Gecko installer dialogs. The prefix is made on first use.
# Usage: scripts/wine.sh program.exe [arguments...]
#        scripts/wine.sh --server    starts a server that stays until wineserver -k
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$root/build/wine}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY=

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    # Tests run in parallel; only one of them makes the prefix.
    (
        flock 9
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            wineboot -i </dev/null >/dev/null 2>&1 9>&-
            wineserver -w
        fi
    ) 9>"$WINEPREFIX.lock"
fi
# The server, and the helper programs wine starts with it (services, explorer), must have no hold
# on the caller's output: they would keep it open, and a test runner waiting for it, until they quit.
# So they are started here with no output, under the lock (which they must not inherit), before any
# program of ours runs.
start_server() {  # [wineserver options]
    (
        flock 9
        if wineserver "$@" </dev/null >/dev/null 2>&1 9>&-; then
            wine cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
        fi
    ) 9>"$WINEPREFIX.lock"
}

if [ "${1:-}" = --server ]; then
    # One server for a whole test run: a server that quits when idle can drop a program that
    # connects just then ("recvmsg: Connection reset by peer"). Ended by wineserver -k.
    wineserver -k 2>/dev/null || true
    start_server -p
    exit 0
fi
start_server
exec wine "$@"
