#!/usr/bin/env bash
# Runs a Windows test with the Wine environment that CTest gave it.
#   on-desktop.sh BASE COMMAND [ARGS...]
# A Wine test owns its desktop while it runs (the foreground window, the
# clipboard, the windows a UI driver looks for), so no two tests share one.
# The build has several Wine environments, each a prefix with its own
# wineserver and Xvfb display: desktop 0 is the folder BASE, desktop N the
# folder BASE-N. CTest hands each test one of them as its resource
# "desktops" (CTEST_RESOURCE_GROUP_0_DESKTOPS=id:N,slots:1); without one,
# desktop 0. COMMAND runs with SFX_WINE_DIR naming that environment and
# SFX_SMALL_FS its small file system's drive, S:\ (tools/wine-env.sh).
set -euo pipefail
base="$1"; shift
id=0
if [ -n "${CTEST_RESOURCE_GROUP_0_DESKTOPS:-}" ]; then
    id="${CTEST_RESOURCE_GROUP_0_DESKTOPS#id:}"
    id="${id%%,*}"
fi
dir="$base"
[ "$id" = 0 ] || dir="$base-$id"
export SFX_WINE_DIR="$dir" SFX_SMALL_FS='S:\'
exec "$@"
