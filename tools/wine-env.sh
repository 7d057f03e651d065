#!/usr/bin/env bash
# The Wine environment of the tests: a prefix inside the build tree, a private
# Xvfb display and a persistent wineserver, so that Wine runs in tests start
# fast and never need a real display.
#   wine-env.sh up DIR     create the prefix if missing, start Xvfb and wineserver
#   wine-env.sh down DIR   stop them
#   wine-env.sh env DIR    print the environment for a Wine run (to eval)
set -euo pipefail
cmd="$1"; dir="$(mkdir -p "$2" && cd "$2" && pwd)"

wine_env() {
    export WINEPREFIX="$dir/prefix"
    export WINEDEBUG="${WINEDEBUG:--all}"
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    export WINEARCH=win64
    if [ -f "$dir/display" ]; then export DISPLAY="$(cat "$dir/display")"; fi
}

start_xvfb() {
    if [ -f "$dir/xvfb.pid" ] && kill -0 "$(cat "$dir/xvfb.pid")" 2>/dev/null; then return; fi
    # Xvfb takes the first free display itself and writes its number to the
    # descriptor, so environments that come up at the same time never pick
    # the same one.
    rm -f "$dir/display" "$dir/display.number"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp </dev/null >"$dir/xvfb.log" 2>&1 \
        3>"$dir/display.number" &
    echo $! >"$dir/xvfb.pid"
    local n
    for _ in $(seq 100); do
        n="$(tr -dc 0-9 <"$dir/display.number" 2>/dev/null || true)"
        if [ -n "$n" ] && [ -e "/tmp/.X11-unix/X$n" ]; then echo ":$n" >"$dir/display"; return; fi
        kill -0 "$(cat "$dir/xvfb.pid")" 2>/dev/null || break
        sleep 0.1
    done
    echo "wine-env: could not start Xvfb (see $dir/xvfb.log)" >&2; exit 1
}

# A 4 MiB file system for the free-space tests (visible to Wine through Z:).
# Only root can mount it; without it those tests say why they skip.
mount_small_fs() {
    mkdir -p "$dir/small-fs"
    mountpoint -q "$dir/small-fs" && return
    [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=4m tmpfs "$dir/small-fs" 2>/dev/null || true
}

case "$cmd" in
up)
    mount_small_fs
    start_xvfb
    wine_env
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        timeout 300 wineboot -i </dev/null >"$dir/wineboot.log" 2>&1
    fi
    # The small file system is also drive S:, so that a path on it starts at
    # a drive's root: a walk from Z:\ down would meet its mount point, which
    # Wine lists as a reparse point (tools/on-desktop.sh gives S:\ to the
    # Windows tests as SFX_SMALL_FS).
    ln -sfn "$dir/small-fs" "$WINEPREFIX/dosdevices/s:"
    # Daemons must not hold the caller's output open (CTest waits for it).
    wineserver -p </dev/null >>"$dir/wineserver.log" 2>&1 || true
    # Xvfb runs no window manager. Wine's X11 driver hands managed windows to
    # one and, when such a window hides, waits up to two seconds for it to
    # confirm: every hidden dialog or box would cost that. Unmanaged windows
    # are placed, activated and focused by Wine itself. The first Wine start
    # of a session is slow, so this call also warms Wine up.
    timeout 120 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
        </dev/null >/dev/null 2>&1 || true
    ;;
down)
    wine_env
    wineserver -k 2>/dev/null || true
    if [ -f "$dir/xvfb.pid" ]; then kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true; rm -f "$dir/xvfb.pid"; fi
    rm -f "$dir/display" "$dir/display.number"
    if mountpoint -q "$dir/small-fs" 2>/dev/null; then umount "$dir/small-fs" 2>/dev/null || true; fi
    ;;
env)
    wine_env
    printf 'export WINEPREFIX=%q WINEDEBUG=%q WINEDLLOVERRIDES=%q WINEARCH=%q DISPLAY=%q\n' \
        "$WINEPREFIX" "$WINEDEBUG" "$WINEDLLOVERRIDES" "$WINEARCH" "${DISPLAY:-}"
    ;;
*) echo "usage: wine-env.sh up|down|env DIR" >&2; exit 2 ;;
esac
