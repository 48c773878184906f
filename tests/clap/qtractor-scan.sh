#!/bin/sh
# Loads Tembra.clap in qtractor's plug-in scanner, an outside CLAP host, and checks the line it
# prints: kind, name, audio inputs:outputs, MIDI, parameters, features (GUI, state), path.
# $1: the scanner (exit 77, skipped, when it is not installed), $2: Tembra.clap. A sanitizer build
# names its runtime in TEMBRA_SCANNER_PRELOAD: the scanner, not built with it, gets it preloaded.
scanner=$1
plugin=$2

if [ -z "$scanner" ] || [ ! -x "$scanner" ]; then
    echo "qtractor's plug-in scanner is not installed"
    exit 77
fi

mkdir -p "$HOME"
out=$(echo "CLAP:$plugin" | env ${TEMBRA_SCANNER_PRELOAD:+LD_PRELOAD=$TEMBRA_SCANNER_PRELOAD} "$scanner" 2>&1)
status=$?
echo "$out"

[ "$status" -eq 0 ] || exit 1
echo "$out" | grep -Eq '^CLAP\|Tembra\|2:2\|0:0\|33:0\|[^|]*GUI[^|]*\|' || { echo "unexpected scan result"; exit 1; }
echo "$out" | grep -Eq '^CLAP\|Tembra\|[^|]*\|[^|]*\|[^|]*\|[^|]*EXT' || { echo "no state extension seen"; exit 1; }
