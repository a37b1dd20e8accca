#!/usr/bin/env bash
# Screenshots the editor window that a `velun-host editor` command opens on the current X display.
# Usage: snapshot-editor.sh OUT.png COMMAND...   (COMMAND prints "Editor shown: W x H at X,Y")
# Run it inside xvfb-run with -noreset, so that the atoms interned below outlive their client.
set -euo pipefail

out="$1"
shift

# The framework looks these up without creating them; a display without a window manager then
# answers None and the window never maps. Interning them first stands in for the window manager.
for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW WM_CHANGE_STATE WM_STATE _NET_WM_PING \
            _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_WINDOW_TYPE_COMBO _NET_WM_STATE \
            _NET_WM_STATE_HIDDEN _NET_WM_STATE_FULLSCREEN _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_ABOVE \
            _NET_FRAME_EXTENTS _NET_WORKAREA _MOTIF_WM_HINTS _NET_WM_ALLOWED_ACTIONS _WIN_HINTS \
            KWM_WIN_DECORATION _KDE_NET_WM_WINDOW_TYPE_OVERRIDE _NET_WM_ACTION_RESIZE \
            _NET_WM_ACTION_FULLSCREEN _NET_WM_ACTION_MINIMIZE _NET_WM_ACTION_CLOSE; do
    xprop -root -f "$atom" 8s -set "$atom" velun
    xprop -root -remove "$atom"
done

log="$(mktemp)"
trap 'rm -f "$log"' EXIT

"$@" > "$log" 2>&1 &
pid=$!

geometry=""
for _ in $(seq 1 1200); do
    geometry="$(tr -d '\r' < "$log" | sed -n 's/^Editor shown: \([0-9]*\) x \([0-9]*\) at \(-\{0,1\}[0-9]*\),\(-\{0,1\}[0-9]*\)$/\1x\2+\3+\4/p')"
    [ -n "$geometry" ] && break
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
done

status=0
if [ -n "$geometry" ]; then
    # The plug-in's own window paints after the host's: take pictures a second apart until two
    # agree, while the command holds the window open.
    previous="$(mktemp --suffix=.png)"
    trap 'rm -f "$log" "$previous"' EXIT
    stable=0
    for _ in $(seq 1 10); do
        sleep 1
        import -window root -crop "$geometry" +repage "$out" || { status=$?; break; }
        if [ -s "$previous" ] && [ "$(compare -metric AE "$out" "$previous" null: 2>&1)" = "0" ]; then
            stable=1
            break
        fi
        cp "$out" "$previous"
    done
    [ "$stable" -eq 1 ] || echo "snapshot-editor: the window kept changing; kept the last picture" >&2
else
    echo "snapshot-editor: the editor never reported its window" >&2
    status=1
fi

wait "$pid" || status=$?
tr -d '\r' < "$log"
exit "$status"
