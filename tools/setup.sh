#!/usr/bin/env bash
# Installs what building and testing Tembra needs on a Debian 12 machine. Idempotent: installs only
# what is missing. Sourced by tools/install.sh and tools/test.sh.
set -euo pipefail

tembra_setup()
{
    local packages=(juce-modules-source cmake g++ ninja-build pkg-config libgtest-dev libgmock-dev
                    xvfb xauth openbox imagemagick fonts-dejavu-core
                    python3 openssl)
    local missing=()

    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done

    if ((${#missing[@]})); then
        local sudo=""
        [ "$(id -u)" = 0 ] || sudo=sudo
        echo "Installing: ${missing[*]}"
        $sudo apt-get update
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
    fi

    # The typefaces that the build embeds (pinned npm packages and Debian's DejaVu Sans).
    "$TEMBRA_ROOT/tools/fetch-fonts.sh" "$TEMBRA_ROOT"
}

# Configures a build folder. $1: folder, $2: build type; further arguments go to cmake.
tembra_configure()
{
    local dir=$1 type=$2
    shift 2
    local launcher=()
    command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S "$TEMBRA_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${launcher[@]}" "$@"
}

TEMBRA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export TEMBRA_ROOT
