#!/usr/bin/env sh
# Runs a Windows program under Wine: CTest's emulator for the Windows tests. Under CTest's resource
# allocation (tools/test.sh), each test runs in the Wine prefix of the "wine" slot it was given, one
# test per prefix at a time, so that tests running side by side never share a user's folders.
# Usage: wine-run.sh <program.exe> [arguments]
set -eu

if [ -n "${CTEST_RESOURCE_GROUP_0_WINE:-}" ] && [ -n "${TEMBRA_WINE_PREFIXES:-}" ]; then
    slot=$(echo "$CTEST_RESOURCE_GROUP_0_WINE" | sed -n 's/^id:\([^,]*\),.*$/\1/p')
    WINEPREFIX="$TEMBRA_WINE_PREFIXES/$slot"
    export WINEPREFIX
fi

exec wine "$@"
