#!/usr/bin/env bash
# Puts the typefaces that the build embeds into resources/fonts: the seven Barlow and Barlow Condensed
# TTFs from pinned npm packages (tarball and font checksums checked), and DejaVu Sans, the fallback
# face, from Debian's fonts-dejavu-core. Licence texts are kept beside the fonts. Idempotent: a font
# already in place with the right checksum is left alone. Usage: tools/fetch-fonts.sh [root]
set -euo pipefail

root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
dest="$root/resources/fonts"
mkdir -p "$dest"

# package@version, sha256 of the tarball that `npm pack` fetches
packages=(
    "@expo-google-fonts/barlow@0.4.1 af51f5b0620c217a9d0da50fdf93f394c2b7843b6cfedd55b6ceecb281c47aff"
    "@expo-google-fonts/barlow-condensed@0.4.1 8236de8212099408d4780e5af6aec8dc1c9cb0a78ff376cf76edd8c979c874d3"
)

# embedded name, package, path inside the tarball, sha256 of the font
fonts=(
    "BarlowCondensed-Regular.ttf  barlow-condensed package/400Regular/BarlowCondensed_400Regular.ttf dd8271eb0ced7add028539113155a99000c1e62dee2dc48a1b2765c00f4862ab"
    "BarlowCondensed-SemiBold.ttf barlow-condensed package/600SemiBold/BarlowCondensed_600SemiBold.ttf 571bbdabf1bca470ee84d51b77fe02ed3b9efa26d75799ef3dd8dd87b38ba9e0"
    "BarlowCondensed-Bold.ttf     barlow-condensed package/700Bold/BarlowCondensed_700Bold.ttf 53550669f93c07de6221e051905462f862066459eb50148268b5628104a58a30"
    "BarlowCondensed-Black.ttf    barlow-condensed package/900Black/BarlowCondensed_900Black.ttf f93d540611df31c8a105889df111a8bd400c0b50b9c120028b4aab5ff659e1cd"
    "Barlow-Regular.ttf           barlow package/400Regular/Barlow_400Regular.ttf 77fb1ac54d2ceb980e3ebdfa7a9d0f64e85a66e4fdfb7f914a7b0aa08fb33a5d"
    "Barlow-SemiBold.ttf          barlow package/600SemiBold/Barlow_600SemiBold.ttf 07ea3ff2743cf6716122a520c5e6f1aed0e75c079bc3b75e512fbf1a85caef9b"
    "Barlow-Bold.ttf              barlow package/700Bold/Barlow_700Bold.ttf 984a0f81f4b34352fdf463d201091f9be8e5f6be66277779ddec6d3644d77ecf"
)

sha_of() { sha256sum "$1" | cut -d' ' -f1; }

complete=1
for entry in "${fonts[@]}"; do
    read -r name _ _ sum <<< "$entry"
    [ -f "$dest/$name" ] && [ "$(sha_of "$dest/$name")" = "$sum" ] || complete=0
done
[ -f "$dest/OFL-Barlow.txt" ] || complete=0

if ((!complete)); then
    command -v npm >/dev/null 2>&1 || { echo "fetch-fonts: npm is needed to fetch the Barlow fonts" >&2; exit 1; }
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT

    for entry in "${packages[@]}"; do
        read -r spec sum <<< "$entry"
        (cd "$work" && npm pack --silent "$spec" >/dev/null)
        name=${spec%@*}
        tarball="$work/$(echo "${name#@}" | tr '/' '-')-${spec##*@}.tgz"
        if [ "$(sha_of "$tarball")" != "$sum" ]; then
            echo "fetch-fonts: checksum mismatch for $spec" >&2
            exit 1
        fi
        short=${name##*/}
        mkdir -p "$work/$short"
        tar -xzf "$tarball" -C "$work/$short"
    done

    for entry in "${fonts[@]}"; do
        read -r name package path sum <<< "$entry"
        if [ "$(sha_of "$work/$package/$path")" != "$sum" ]; then
            echo "fetch-fonts: checksum mismatch for $name" >&2
            exit 1
        fi
        cp "$work/$package/$path" "$dest/$name.tmp"
        mv "$dest/$name.tmp" "$dest/$name"
    done

    cp "$work/barlow/package/LICENSE_FONT" "$dest/OFL-Barlow.txt"
fi

# The fallback face comes from Debian's package (signed by the archive); copied so the build embeds
# the same file on every machine, with the package's copyright text beside it.
dejavu=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
if [ ! -f "$dest/DejaVuSans.ttf" ] || ! cmp -s "$dejavu" "$dest/DejaVuSans.ttf"; then
    [ -f "$dejavu" ] || { echo "fetch-fonts: $dejavu missing (package fonts-dejavu-core)" >&2; exit 1; }
    cp "$dejavu" "$dest/DejaVuSans.ttf"
    cp /usr/share/doc/fonts-dejavu-core/copyright "$dest/LICENSE-DejaVu.txt"
fi
