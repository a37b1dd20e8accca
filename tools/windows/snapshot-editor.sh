#!/usr/bin/env bash
# Screenshots the editor window that a `velun-host editor` command opens on the current X display.
# Usage: snapshot-editor.sh OUT.png COMMAND...
# COMMAND is `velun-host editor ... --hold SECONDS`, which prints "holding WxH at X,Y" and keeps
# the window open meanwhile; run this inside xvfb-run.
set -euo pipefail

out="$1"
shift

log="$(mktemp)"
trap 'rm -f "$log"' EXIT

"$@" > "$log" 2>&1 &
pid=$!

geometry=""
for _ in $(seq 1 1200); do
    geometry="$(tr -d '\r' < "$log" | sed -n 's/^holding \([0-9]*x[0-9]*\) at \([0-9]*\),\([0-9]*\)$/\1+\2+\3/p')"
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
