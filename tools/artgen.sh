#!/usr/bin/env bash
# Regenerates the panel pictures in resources/art with the art generator and renders the review
# previews of the whole front panel into build/art-preview (100 % and 200 %, every character, power
# on and off). Usage: tools/artgen.sh [--check]   (--check only compares, changing nothing)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
tembra_setup

build="$TEMBRA_ROOT/build/tests"
[ -f "$build/CMakeCache.txt" ] || tembra_configure "$build" Release -DTEMBRA_BUILD_TESTS=ON
cmake --build "$build" --target tembra-artgen

if [ "${1:-}" = "--check" ]; then
    exec "$build/bin/tembra-artgen" --check "$TEMBRA_ROOT/resources/art"
fi
"$build/bin/tembra-artgen" --out "$TEMBRA_ROOT/resources/art" --preview "$TEMBRA_ROOT/build/art-preview"
