#!/bin/sh
# Throwaway redis-server on loopback for the tests.
#   redis_server.sh start   starts it; prints its address (redis://127.0.0.1:PORT, only that) on stdout
#   redis_server.sh stop    stops it and removes its files (nothing to do when none runs)
# State: $ARANEA_REDIS_STATE_FILE (default ${TMPDIR:-/tmp}/aranea-redis.state).
set -eu

STATE="${ARANEA_REDIS_STATE_FILE:-${TMPDIR:-/tmp}/aranea-redis.state}"
say() { echo "redis_server: $*" >&2; }

port_busy() {
    hex=$(printf '%04X' "$1")
    cat /proc/net/tcp /proc/net/tcp6 2>/dev/null | awk -v p=":$hex" '$2 ~ p"$" && $4 == "0A" {f=1} END {exit !f}'
}

stop_server() {
    [ -f "$STATE" ] || return 0
    dir=$(sed -n 's/^dir=//p' "$STATE")
    if [ -n "$dir" ] && [ -f "$dir/redis.pid" ]; then
        pid=$(cat "$dir/redis.pid")
        kill "$pid" 2>/dev/null || true
        n=0
        while kill -0 "$pid" 2>/dev/null && [ "$n" -lt 50 ]; do sleep 0.1; n=$((n + 1)); done
    fi
    case "$dir" in
        */aranea-redis.*) rm -rf "$dir" ;;
    esac
    rm -f "$STATE"
}

start_server() {
    stop_server
    BIN=$(command -v redis-server || true)
    [ -n "$BIN" ] || { say "redis-server not found (install redis-server)"; exit 1; }
    DIR=$(mktemp -d "${TMPDIR:-/tmp}/aranea-redis.XXXXXX")
    printf 'dir=%s\n' "$DIR" > "$STATE"
    tries=0
    while :; do
        tries=$((tries + 1))
        if [ "$tries" -gt 20 ]; then say "no free port found"; stop_server; exit 1; fi
        PORT=$(( 20000 + ($(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 40000) ))
        if port_busy "$PORT"; then continue; fi
        # Nothing kept on disk: the data lives as long as the test run.
        "$BIN" --bind 127.0.0.1 --port "$PORT" --daemonize yes --pidfile "$DIR/redis.pid" \
            --dir "$DIR" --save "" --appendonly no --logfile "$DIR/redis.log" >/dev/null 2>&1 || true
        n=0
        while [ "$n" -lt 50 ]; do
            if port_busy "$PORT"; then break; fi
            sleep 0.1; n=$((n + 1))
        done
        if port_busy "$PORT" && [ -f "$DIR/redis.pid" ]; then break; fi
        say "redis-server did not start on $PORT:"; tail -5 "$DIR/redis.log" >&2 2>/dev/null || true
    done
    echo "redis://127.0.0.1:$PORT"
}

case "${1:-}" in
    start) start_server ;;
    stop) stop_server ;;
    *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
