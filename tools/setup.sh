#!/usr/bin/env bash
# Installs what building and testing Tembra needs on a Debian 12 machine. Idempotent: installs only
# what is missing. Sourced by tools/install.sh and tools/test.sh.
set -euo pipefail

tembra_setup()
{
    # libfontconfig1-dev: the plug-in finds installed faces for characters Barlow and the embedded
    # DejaVu Sans lack. fonts-wqy-microhei (Chinese, Japanese kana, Korean; 5 MB) and fonts-symbola
    # (symbols and monochrome emoji; 3 MB) let the tests see that fallback draw; the plug-in needs
    # neither.
    local packages=(juce-modules-source cmake g++ ninja-build pkg-config libgtest-dev libgmock-dev
                    xvfb xauth openbox imagemagick xdotool fonts-dejavu-core libxtst-dev libqt6core6
                    python3 openssl libfontconfig1-dev fonts-wqy-microhei fonts-symbola)

    # npm fetches the typefaces; machines without Node.js get Debian's.
    command -v npm >/dev/null 2>&1 || packages+=(npm)
    tembra_install_packages "${packages[@]}"

    # The typefaces that the build embeds (pinned npm packages and Debian's DejaVu Sans).
    "$TEMBRA_ROOT/tools/fetch-fonts.sh" "$TEMBRA_ROOT"
    tembra_setup_qtractor
}

# Installs those of the given Debian packages that are missing (apt-get, with sudo unless root).
tembra_install_packages()
{
    local missing=()

    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done

    if ((${#missing[@]})); then
        local sudo=""
        [ "$(id -u)" = 0 ] || sudo=sudo
        echo "Installing: ${missing[*]}"
        $sudo apt-get update
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

# qtractor, an outside CLAP host: a test reopens a saved session holding Tembra.clap in it, with
# JACK's dummy backend and a stand-in for the ALSA sequencer built from source (jackd2,
# libasound2-dev; gcc comes with g++). With what it pulls in (JACK, FFmpeg, Qt's GUI) that is about
# 70 packages, 34 MB to fetch and a minute and a half to install. Where they cannot be installed,
# that test is skipped, and only qtractor's plug-in scanner is taken from the package for the scan
# test (it needs nothing but libqt6core6, in the list above).
tembra_setup_qtractor()
{
    if (tembra_install_packages qtractor jackd2 libasound2-dev); then
        return 0
    fi

    echo "qtractor could not be installed: the test that reopens a session in it will be skipped"
    tembra_setup_clap_scanner
}

# qtractor's plug-in scanner alone, from the package. Without it, the scan test is skipped.
tembra_setup_clap_scanner()
{
    local ours=/usr/local/lib/tembra/qtractor/qtractor_plugin_scan
    { [ -x /usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan ] || [ -x "$ours" ]; } && return 0

    local sudo="" work
    [ "$(id -u)" = 0 ] || sudo=sudo
    work=$(mktemp -d)

    if (cd "$work" && apt-get download qtractor >/dev/null 2>&1) \
        || { $sudo apt-get update >/dev/null 2>&1 && (cd "$work" && apt-get download qtractor >/dev/null 2>&1); }; then
        dpkg-deb -x "$work"/qtractor_*.deb "$work/files" \
            && $sudo install -D -m 755 "$work/files/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan" "$ours" \
            && echo "Installed qtractor's plug-in scanner as $ours"
    else
        echo "qtractor's plug-in scanner is not available: its test will be skipped"
    fi

    rm -rf "$work"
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
