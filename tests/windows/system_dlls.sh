#!/usr/bin/env bash
# Fails unless every DLL a Windows program imports is one of Windows' own, so that the program runs
# on a machine without the compiler's run-time libraries.
# Usage: system_dlls.sh objdump program.exe
set -euo pipefail
objdump=$1 program=$2
dlls=$("$objdump" -p "$program" | awk '/DLL Name:/ {print $3}')
[ -n "$dlls" ] || { echo "no imports found in $program"; exit 1; }
foreign=$(grep -viE '^(kernel32|msvcrt|ucrtbase|user32|advapi32|api-ms-win-[a-z0-9-]+)\.dll$' <<<"$dlls" || true)
if [ -n "$foreign" ]; then
    echo "$program needs DLLs that Windows does not have:" $foreign
    exit 1
fi
echo "$program imports only" $dlls
