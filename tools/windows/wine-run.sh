#!/usr/bin/env bash
# Runs a Windows program under wine64 with a virtual display of its own, and waits there for wine
# to shut down, so that no wineserver outlives the call. WINEPREFIX chooses the wine folder.
set -euo pipefail

export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko: nothing here needs them, and wine would offer to download them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

exec xvfb-run -a -s "-screen 0 1280x1024x24" bash -c \
    'status=0; /usr/lib/wine/wine64 "$@" || status=$?; /usr/lib/wine/wineserver64 -w || true; exit "$status"' \
    wine-run "$@"
