#!/usr/bin/env bash
# Sets up the machine, builds Tembra with its tests and runs them all: the Linux build, then the
# Windows build (cross-built by tools/build-windows.sh) under Wine.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
tembra_setup

build="$TEMBRA_ROOT/build/tests"
tembra_configure "$build" Release -DTEMBRA_BUILD_TESTS=ON
# The framework's warnings are silenced and ours are mended: a build that prints one fails.
cmake --build "$build" 2>&1 | tee "$build/build.log"

if grep -q 'warning:' "$build/build.log"; then
    echo "The build printed warnings (above): mend them."
    exit 1
fi

# Desktop windows need an X server with a window manager; everything else runs headless.
linux=0
(cd "$build" && xvfb-run -a sh -c 'openbox >/dev/null 2>&1 & sleep 1; ctest --output-on-failure --timeout 1200') || linux=$?

# The Windows leg: the deliverables, the unit tests and the demo hosts built for Windows.
windows="$TEMBRA_ROOT/build/windows"
mkdir -p "$windows"
"$TEMBRA_ROOT/tools/build-windows.sh" --tests 2>&1 | tee "$windows/build.log"

if grep -q 'warning:' "$windows/build.log"; then
    echo "The Windows build printed warnings (above): mend them."
    exit 1
fi

windows_result=0
"$TEMBRA_ROOT/tools/windows/test-under-wine.sh" "$windows/tree" || windows_result=$?

if ((linux != 0)); then
    echo "Linux tests failed (above)."
fi

exit $((linux != 0 || windows_result != 0))
