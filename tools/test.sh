#!/usr/bin/env bash
# Sets up the machine, builds Tembra with its tests and runs them all.
#
#   tools/test.sh                       Release, in build/tests, then the Windows build (cross-built
#                                       by tools/build-windows.sh) under Wine: what CI runs
#   tools/test.sh --debug               Debug (the framework's assertions on), in build/debug
#   tools/test.sh --sanitize address    Debug with AddressSanitizer and UndefinedBehaviorSanitizer, in build/asan
#   tools/test.sh --sanitize thread     RelWithDebInfo with ThreadSanitizer, in build/tsan
#
# The Debug and sanitizer runs are of the Linux build only. Any further arguments go to ctest (for
# instance -R ClapProcess to run some tests only). The sanitizers' runtimes (libasan, libubsan,
# libtsan) come with Debian's g++, which setup installs.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

build="$TEMBRA_ROOT/build/tests"
type=Release
options=()
windows_leg=1

case "${1:-}" in
    --debug)
        build="$TEMBRA_ROOT/build/debug"
        type=Debug
        windows_leg=0
        shift ;;
    --sanitize)
        case "${2:-}" in
            address) build="$TEMBRA_ROOT/build/asan"; type=Debug ;;
            thread)  build="$TEMBRA_ROOT/build/tsan"; type=RelWithDebInfo ;;
            *) echo "usage: tools/test.sh [--debug | --sanitize address|thread] [ctest arguments]"; exit 2 ;;
        esac
        options=(-DTEMBRA_SANITIZE="$2")
        windows_leg=0
        shift 2 ;;
esac

tembra_setup
tembra_configure "$build" "$type" -DTEMBRA_BUILD_TESTS=ON "${options[@]}"
# The framework's warnings are silenced and ours are mended: a build that prints one fails.
cmake --build "$build" 2>&1 | tee "$build/build.log"

if grep -q 'warning:' "$build/build.log"; then
    echo "The build printed warnings (above): mend them."
    exit 1
fi

if ((${#options[@]})); then
    # What a sanitizer reports ends the test that caused it. The suppressions (each with its reason)
    # name only what lies wholly outside our code.
    sanitize="$TEMBRA_ROOT/tools/sanitize"
    export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:fast_unwind_on_malloc=0"
    export LSAN_OPTIONS="suppressions=$sanitize/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$sanitize/ubsan.supp"
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$sanitize/tsan.supp:print_suppressions=0"
fi

# Desktop windows need an X server with a window manager; everything else runs headless.
linux=0
(cd "$build" && xvfb-run -a sh -c 'openbox >/dev/null 2>&1 & sleep 1; ctest --output-on-failure --timeout 1200 "$@"' ctest "$@") || linux=$?

if ((windows_leg == 0)); then
    exit "$linux"
fi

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
