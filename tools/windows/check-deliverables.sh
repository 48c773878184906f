#!/usr/bin/env sh
# Checks the Windows deliverables as a user's machine would load them: each imports only DLLs that
# Windows brings (no MinGW runtime beside it), and Tembra.clap exports clap_entry and nothing else.
# Usage: check-deliverables.sh <Tembra.vst3 bundle> <Tembra.clap>
set -eu
objdump=x86_64-w64-mingw32-objdump
vst3="$1/Contents/x86_64-win/Tembra.vst3"
clap=$2
status=0

for dll in "$vst3" "$clap"; do
    imports=$($objdump -p "$dll" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
    # Windows' own DLLs; anything else (libstdc++-6, libgcc_s, libwinpthread, a zlib1 ...) would have
    # to be shipped beside the plug-in.
    foreign=$(echo "$imports" | grep -v -x -E '(kernel32|user32|gdi32|winspool|shell32|ole32|oleaut32|uuid|comdlg32|advapi32|msvcrt|ws2_32|wsock32|wininet|version|imm32|shlwapi|rpcrt4|winmm|dxgi|d2d1|dwrite|d3d11|comctl32|setupapi|crypt32|bcrypt|dwmapi|opengl32|api-ms-win-[a-z0-9-]+)\.dll' || true)
    if [ -n "$foreign" ]; then
        echo "$dll imports DLLs that Windows does not bring:" $foreign
        status=1
    else
        echo "$dll imports only system DLLs:" $imports
    fi
done

exports=$($objdump -p "$clap" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^[[:space:]]\+\[.*\] //p')
if [ "$exports" = "clap_entry" ]; then
    echo "$clap exports clap_entry alone"
else
    echo "$clap exports more than clap_entry:" $exports
    status=1
fi

exit $status
