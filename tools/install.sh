#!/usr/bin/env bash
# Sets up the machine, builds Tembra in Release, installs the plug-ins for the current user and shows
# them working through small hosts of ours (a VST3 one and a CLAP one).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
tembra_setup

build="$TEMBRA_ROOT/build/release"
tembra_configure "$build" Release -DTEMBRA_BUILD_TESTS=OFF
cmake --build "$build" --target Tembra_VST3 tembra-host Tembra_CLAP tembra-clap-info

vst3_dir="$HOME/.vst3"
mkdir -p "$vst3_dir"
rm -rf "$vst3_dir/Tembra.vst3"
cp -R "$build/plugin/Tembra_artefacts/Release/VST3/Tembra.vst3" "$vst3_dir/"
echo "Installed $vst3_dir/Tembra.vst3"

"$build/bin/tembra-host" "$vst3_dir/Tembra.vst3"

clap_dir="$HOME/.clap"
mkdir -p "$clap_dir"
rm -f "$clap_dir/Tembra.clap"
cp "$build/plugin/Tembra_artefacts/Release/CLAP/Tembra.clap" "$clap_dir/"
echo "Installed $clap_dir/Tembra.clap"

"$build/bin/tembra-clap-info" "$clap_dir/Tembra.clap"
