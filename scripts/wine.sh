#!/usr/bin/env bash
# Runs a Windows program under wine, headless and without questions: a private prefix under build/,
# no debug output, no Mono or Gecko installer dialogs. The prefix is made on first use.
# Usage: scripts/wine.sh program.exe [arguments...]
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
            wineboot -i </dev/null >/dev/null 2>&1
            wineserver -w
        fi
    ) 9>"$WINEPREFIX.lock"
fi
# A server started here has no hold on the caller's output, which would otherwise stay open (and a
# test runner waiting for it) until the server quits, seconds after the last program.
wineserver </dev/null >/dev/null 2>&1 || true  # fails when one is running already
exec wine "$@"
