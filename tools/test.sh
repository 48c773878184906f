#!/usr/bin/env bash
# Sets up the machine, builds Tembra with its tests and runs them all.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
tembra_setup

build="$TEMBRA_ROOT/build/tests"
tembra_configure "$build" Release -DTEMBRA_BUILD_TESTS=ON
cmake --build "$build"

cd "$build"
# Desktop windows need an X server with a window manager; everything else runs headless.
xvfb-run -a sh -c 'openbox >/dev/null 2>&1 & sleep 1; ctest --output-on-failure --timeout 1200'
