#!/usr/bin/env bash
# Cross-builds Tembra for 64-bit Windows with Debian's MinGW-w64 and writes build/windows/Tembra.vst3
# (the bundle) and build/windows/Tembra.clap. Installs what it needs (Debian packages; libpng and
# libjpeg-turbo built from Debian's own source packages, kept in build/windows/deps so that later runs
# reuse them). With --tests it also builds the Windows test programs that tools/test.sh runs under
# Wine. Usage: tools/build-windows.sh [--tests]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

tests=OFF
[ "${1:-}" = "--tests" ] && tests=ON

out="$TEMBRA_ROOT/build/windows"
deps="$out/deps"
tree="$out/tree"
toolchain="$TEMBRA_ROOT/tools/windows/mingw-w64-x86_64.cmake"

# The image codecs' source packages, pinned to what Debian 12 ships, with the sha256 of the upstream
# tarball: package, version, tarball, checksum.
libpng=(libpng1.6 1.6.39-2+deb12u5 libpng1.6_1.6.39.orig.tar.gz a00e9d2f2f664186e4202db9299397f851aea71b36a35e74910b8820e380d441)
libjpeg=(libjpeg-turbo 1:2.1.5-2 libjpeg-turbo_2.1.5.orig.tar.gz 254f3642b04e309fee775123133c6464181addc150499561020312ec61c1bf7c)

tembra_setup_windows()
{
    tembra_setup
    tembra_install_packages gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev \
        binutils-mingw-w64-x86-64 libz-mingw-w64-dev dpkg-dev nasm googletest
    [ "$tests" = ON ] && tembra_install_packages wine wine64 xvfb xauth fonts-dejavu-core
    return 0
}

# Lets apt-get fetch source packages from the mirror the machine already uses.
tembra_enable_sources()
{
    [ -n "$(apt-cache showsrc "${libpng[0]}" 2>/dev/null)" ] && return 0

    local sudo=""
    [ "$(id -u)" = 0 ] || sudo=sudo

    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
            | $sudo tee /etc/apt/sources.list.d/tembra-deb-src.sources >/dev/null
    else
        grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
            | $sudo tee /etc/apt/sources.list.d/tembra-deb-src.list >/dev/null
    fi

    $sudo apt-get update
}

# Fetches and unpacks one pinned source package into $2; prints the source folder.
tembra_fetch_source()
{
    local -n pkg=$1
    local work=$2

    (cd "$work" && apt-get source --download-only "${pkg[0]}=${pkg[1]}" >/dev/null 2>&1) || {
        echo "build-windows: Debian's source package ${pkg[0]} ${pkg[1]} is not available" >&2
        return 1
    }
    if [ "$(sha256sum "$work/${pkg[2]}" | cut -d' ' -f1)" != "${pkg[3]}" ]; then
        echo "build-windows: checksum mismatch for ${pkg[2]}" >&2
        return 1
    fi

    (cd "$work" && dpkg-source --no-check -x ./*.dsc src >/dev/null)
    echo "$work/src"
}

# Builds one CMake project of the codecs for Windows and installs it into $deps.
tembra_build_dependency()
{
    local src=$1 build=$2
    shift 2
    local launcher=()
    command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DTEMBRA_WINDOWS_DEPS="$deps" -DCMAKE_INSTALL_PREFIX="$deps" -Wno-dev "${launcher[@]}" "$@" >/dev/null
    cmake --build "$build" --target install >/dev/null
}

# libpng and libjpeg-turbo, static, for Windows: built once into $deps.
tembra_build_codecs()
{
    local stamp="$deps/built-${libpng[0]}-${libpng[1]}-${libjpeg[0]}-${libjpeg[1]#*:}"
    [ -f "$stamp" ] && return 0

    tembra_enable_sources
    rm -rf "$deps"
    mkdir -p "$deps"
    local work
    work=$(mktemp -d)

    mkdir "$work/png" "$work/jpeg"
    local png jpeg
    png=$(tembra_fetch_source libpng "$work/png")
    jpeg=$(tembra_fetch_source libjpeg "$work/jpeg")

    echo "Building ${libpng[0]} ${libpng[1]} and ${libjpeg[0]} ${libjpeg[1]} for Windows"
    tembra_build_dependency "$png" "$work/png/build" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DZLIB_USE_STATIC_LIBS=ON
    tembra_build_dependency "$jpeg" "$work/jpeg/build" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
        -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm

    # JUCE reads libjpeg's internal header too, inside a namespace of its own after windows.h (whose
    # rpcndr.h declares boolean globally, which makes jmorecfg.h skip its own): declare it there.
    cp "$jpeg/jpegint.h" "$deps/include/"
    printf '\n/* Declared here too for code that includes this header inside a namespace. */\ntypedef unsigned char boolean;\n' \
        >> "$deps/include/jconfig.h"

    rm -rf "$work"
    touch "$stamp"
}

tembra_setup_windows
tembra_build_codecs

targets=(Tembra_VST3 Tembra_CLAP)
[ "$tests" = ON ] && targets+=(tembra_tests tembra-host tembra-clap-info)

# The Windows tests compare with the Linux build of tools/test.sh and use its feed signer.
tembra_configure "$tree" Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTEMBRA_WINDOWS_DEPS="$deps" \
    -DTEMBRA_BUILD_TESTS="$tests" -DTEMBRA_LINUX_BUILD="$TEMBRA_ROOT/build/tests"
cmake --build "$tree" --target "${targets[@]}"

rm -rf "$out/Tembra.vst3" "$out/Tembra.clap"
cp -R "$tree/plugin/Tembra_artefacts/Release/VST3/Tembra.vst3" "$out/"
cp "$tree/plugin/Tembra_artefacts/Release/CLAP/Tembra.clap" "$out/"
"$TEMBRA_ROOT/tools/windows/check-deliverables.sh" "$out/Tembra.vst3" "$out/Tembra.clap"
echo "Built $out/Tembra.vst3 and $out/Tembra.clap"
