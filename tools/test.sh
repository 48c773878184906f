#!/usr/bin/env bash
# Sets up the machine, builds Tembra with its tests and runs them all.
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

cd "$build"
# Desktop windows need an X server with a window manager; everything else runs headless.
xvfb-run -a sh -c 'openbox >/dev/null 2>&1 & sleep 1; ctest --output-on-failure --timeout 1200'
