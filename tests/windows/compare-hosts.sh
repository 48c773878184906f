#!/usr/bin/env sh
# Runs a demo host of the Linux build on a Linux deliverable and the same host built for Windows on
# the Windows deliverable (under Wine), and fails unless both print the same figures: everything but
# the line naming the loaded file, and the Windows host's extra lines (such as the editor's) must
# show success through its exit code. Exits 77 (skipped) without a Linux build to compare with.
# Usage: compare-hosts.sh <linux host> <linux plug-in> <windows host> <windows plug-in> [windows host options]
set -eu
linux_host=$1 linux_plugin=$2 windows_host=$3 windows_plugin=$4
shift 4

if [ ! -x "$linux_host" ] || [ ! -e "$linux_plugin" ]; then
    echo "No Linux build to compare with ($linux_host, $linux_plugin): skipped"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$linux_host" "$linux_plugin" > "$work/linux.txt"
wine_run="$(dirname "$0")/../../tools/windows/wine-run.sh"
# Wine's drive Z: is the build machine's root folder.
"$wine_run" "$windows_host" "$@" "Z:$(echo "$windows_plugin" | tr / '\\')" > "$work/windows.txt" || {
    echo "The Windows host failed:"
    cat "$work/windows.txt"
    exit 1
}
cat "$work/windows.txt"

figures() { grep -v -E '^(Loaded |  editor:)' "$1" | tr -d '\r'; }

if ! figures "$work/linux.txt" > "$work/linux.fig" || ! figures "$work/windows.txt" > "$work/windows.fig" \
    || ! diff -u "$work/linux.fig" "$work/windows.fig"; then
    echo "The Windows deliverable's figures differ from the Linux one's (above: - Linux, + Windows)"
    exit 1
fi

echo "Same figures as the Linux deliverable"
