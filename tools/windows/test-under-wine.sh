#!/usr/bin/env bash
# Runs the tests of a Windows build folder under Wine with CTest, on a virtual X display with a window
# manager, every core busy: each test in a Wine prefix of its own slot. Further arguments go to ctest.
# Usage: test-under-wine.sh <Windows build folder> [ctest arguments]
set -euo pipefail
tree=$1
shift

# A fresh Wine prefix per test slot and run: CTest gives each test one slot (tools/windows/wine-run.sh),
# so tests side by side never share a user's folders. Wine has no "Segoe UI Symbol", the face of
# the top bar's key glyphs on Windows: each prefix maps it to DejaVu Sans.
slots=$(nproc)
TEMBRA_WINE_PREFIXES=$(mktemp -d /tmp/tembra-wine-XXXXXX)
export TEMBRA_WINE_PREFIXES WINEDEBUG=-all
spec="$TEMBRA_WINE_PREFIXES/slots.json"

stop_wine()
{
    for prefix in "$TEMBRA_WINE_PREFIXES"/*/; do
        WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    done
    rm -rf "$TEMBRA_WINE_PREFIXES"
}
trap stop_wine EXIT

for ((i = 0; i < slots; ++i)); do
    (
        export WINEPREFIX="$TEMBRA_WINE_PREFIXES/$i"
        # No installer dialogs for Wine's .NET and HTML engines, which nothing here uses.
        WINEDLLOVERRIDES="mscoree=;mshtml=" wineboot -i >/dev/null 2>&1
        wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "Segoe UI Symbol" /t REG_SZ /d "DejaVu Sans" /f >/dev/null 2>&1
        wineserver -p
    ) &
done
wait

ids=$(for ((i = 0; i < slots; ++i)); do printf '%s{"id": "%d", "slots": 1}' "$([ $i = 0 ] || echo ,)" "$i"; done)
echo "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"wine\": [$ids]}]}" > "$spec"

# A window manager on the display, as Windows always has one: without one, Wine's X11 driver holds
# the program for about ten seconds each time a dialog window closes (70 ms with openbox).
cd "$tree"
xvfb-run -a sh -c 'openbox >/dev/null 2>&1 & sleep 1; exec ctest "$@"' ctest --output-on-failure --timeout 1200 \
    -j "$slots" --resource-spec-file "$spec" "$@"

