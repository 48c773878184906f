#!/usr/bin/env bash
# Reopens a saved qtractor session that holds Tembra.clap on an audio track, in Debian 12's own
# qtractor (0.9.31, which hosts CLAP), and checks that qtractor loads the plug-in and keeps running.
# That qtractor runs the plug-in's GUI and main-thread work on its timers and the plug-in's file
# descriptors, never answers request_callback, restarts the plug-in within request_restart, and goes
# on with a timer's entry after the plug-in's on_timer returns: a plug-in that changes its timers
# from inside their calls crashes it.
#
# $1: Tembra.clap; $2: seconds qtractor must keep running once the plug-in is loaded (default 8).
# Exit 0: loaded and still running then; 1: qtractor ended (its signal is printed) or never loaded
# the plug-in; 77 (skipped): qtractor, JACK, Xvfb, a C compiler or ALSA's headers are missing
# (tools/setup.sh installs them), or TEMBRA_SANITIZER names a sanitizer the plug-in was built with
# (qtractor is not built with it).
#
# What it starts, all stopped at the end: an X server (Xvfb) on a free display, JACK's dummy backend
# under a server name of its own, and qtractor with a stand-in for the ALSA sequencer calls
# (qtractor/seqstub.c: machines without a sound card have no /dev/snd/seq, and qtractor refuses to
# start without it), in a temporary HOME holding the plug-in in ~/.clap and a qtractor configuration
# with no recent files. The session (qtractor/reopen.qtr, saved by qtractor 0.9.31 with the plug-in
# on track 1 and its state) is written into a temporary folder with the plug-in's path filled in.
set -u
here=$(cd "$(dirname "$0")/qtractor" && pwd)
clap=${1:?usage: qtractor-reopen.sh PATH/TO/Tembra.clap [SECONDS]}
seconds=${2:-8}
loadLimit=120   # seconds for qtractor to start and load the session: a ceiling, not a pause

[ -f "$clap" ] || { echo "no file $clap"; exit 1; }

if [ -n "${TEMBRA_SANITIZER:-}" ]; then
    echo "skipped: the plug-in is built with the $TEMBRA_SANITIZER sanitizer, qtractor is not"
    exit 77
fi

missing=()
for command in qtractor jackd jack_wait Xvfb cc; do
    command -v "$command" >/dev/null || missing+=("$command")
done
[ -f /usr/include/alsa/asoundlib.h ] || missing+=("ALSA's headers")

if [ ${#missing[@]} -gt 0 ]; then
    echo "skipped: not installed: ${missing[*]} (tools/setup.sh installs qtractor, jackd2, xvfb, gcc, libasound2-dev)"
    exit 77
fi

t=$(mktemp -d)
pids=()
cleanup()
{
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    for p in "${pids[@]}"; do
        for _ in $(seq 1 20); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$p" 2>/dev/null
    done
    rm -rf "$t"
}
trap cleanup EXIT

cc -shared -fPIC -O1 -o "$t/libseqstub.so" "$here/seqstub.c" -lasound 2>"$t/cc.log" || { cat "$t/cc.log"; exit 1; }
mkdir -p "$t/home/.clap" "$t/home/.config/rncbc.org" "$t/session" "$t/run"
chmod 700 "$t/run"
installed="$t/home/.clap/$(basename "$clap")"
cp "$clap" "$installed"
sed "s#@DIR@#$t/session#" "$here/Qtractor.conf" >"$t/home/.config/rncbc.org/Qtractor.conf"
sed -e "s#@DIR@#$t/session#" -e "s#@CLAP@#$installed#" "$here/reopen.qtr" >"$t/session/reopen.qtr"
export HOME="$t/home" XDG_RUNTIME_DIR="$t/run" JACK_DEFAULT_SERVER="tembra-reopen-$$" JACK_NO_AUDIO_RESERVATION=1

# A display number that no server holds.
display=
for _ in $(seq 1 50); do
    d=$((200 + RANDOM % 700))
    [ -e "/tmp/.X11-unix/X$d" ] || [ -e "/tmp/.X$d-lock" ] || { display=$d; break; }
done
[ -n "$display" ] || { echo "no free X display number"; exit 1; }

Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >"$t/xvfb.log" 2>&1 & pids+=($!)
# Not in real time: that needs a privilege, and the dummy backend's clock serves as well here.
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$t/jackd.log" 2>&1 & pids+=($!)

for _ in $(seq 1 $((loadLimit * 10))); do
    [ -e "/tmp/.X11-unix/X$display" ] && break
    sleep 0.1
done
jack_wait -w -s "$JACK_DEFAULT_SERVER" -t "$loadLimit" >/dev/null 2>&1 || { echo "JACK did not start: $(tail -n 3 "$t/jackd.log" | tr '\n' ' ')"; exit 1; }

DISPLAY=":$display" LD_PRELOAD="$t/libseqstub.so" qtractor "$t/session/reopen.qtr" >"$t/qtractor.out" 2>"$t/qtractor.err" &
q=$!
pids+=($q)

# Until the plug-in's file is mapped into qtractor, then on for the seconds asked.
loadedAt=
started=$SECONDS
while kill -0 "$q" 2>/dev/null; do
    if [ -z "$loadedAt" ] && grep -qF "$installed" "/proc/$q/maps" 2>/dev/null; then
        loadedAt=$SECONDS
    fi

    [ -n "$loadedAt" ] && [ $((SECONDS - loadedAt)) -ge "$seconds" ] && break
    [ -z "$loadedAt" ] && [ $((SECONDS - started)) -ge "$loadLimit" ] && break
    sleep 0.25
done

if kill -0 "$q" 2>/dev/null; then
    if [ -z "$loadedAt" ]; then
        echo "qtractor runs, but the plug-in was never loaded into it: the session did not open ($(tail -n 3 "$t/qtractor.err" | tr '\n' ' '))"
        exit 1
    fi

    echo "qtractor reopened the session with $(basename "$clap") and was still running $seconds s after loading it"
    exit 0
fi

{ wait "$q"; } 2>/dev/null
rc=$?
echo "qtractor ended (exit $rc$([ $rc -gt 128 ] && echo ", signal $((rc - 128))")) $([ -n "$loadedAt" ] && echo "after loading the plug-in" || echo "before the plug-in was seen loaded") while reopening the session"
tail -n 5 "$t/qtractor.err"
exit 1
