#!/bin/sh
# Throwaway PostgreSQL cluster on loopback for the tests.
#   pg_cluster.sh start   creates and starts it; prints its connection string (only that) on stdout
#   pg_cluster.sh stop    stops it and removes its files (nothing to do when none runs)
# State: $ARANEA_PG_STATE_FILE (default ${TMPDIR:-/tmp}/aranea-pg-cluster.state).
# Binaries: $ARANEA_PG_BIN, else the newest /usr/lib/postgresql/*/bin.
set -eu

STATE="${ARANEA_PG_STATE_FILE:-${TMPDIR:-/tmp}/aranea-pg-cluster.state}"
DBNAME="aranea_test"
DBUSER="aranea"

say() { echo "pg_cluster: $*" >&2; }

pg_bin() {
    if [ -n "${ARANEA_PG_BIN:-}" ]; then echo "$ARANEA_PG_BIN"; return; fi
    if [ -x /usr/lib/postgresql/15/bin/pg_ctl ]; then echo /usr/lib/postgresql/15/bin; return; fi
    for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
        if [ -x "$d/pg_ctl" ]; then echo "$d"; return; fi
    done
    say "no PostgreSQL server binaries found (install postgresql)"
    exit 1
}

# The server refuses to run as root: as root, its commands run as an unprivileged account.
RUN_AS=""
pick_user() {
    if [ "$(id -u)" -ne 0 ]; then return; fi
    for u in postgres nobody; do
        if id "$u" >/dev/null 2>&1; then RUN_AS="$u"; return; fi
    done
    say "running as root and no unprivileged account (postgres, nobody) exists"
    exit 1
}

as_server() {
    if [ -z "$RUN_AS" ]; then "$@"; return; fi
    if command -v runuser >/dev/null 2>&1; then runuser -u "$RUN_AS" -- "$@"; return; fi
    # The arguments go through as positional parameters, so their quoting survives.
    su -s /bin/sh "$RUN_AS" -c 'exec "$0" "$@"' -- "$@"
}

# True when something listens on the TCP port (IPv4 or IPv6), read from /proc without extra tools.
port_busy() {
    hex=$(printf '%04X' "$1")
    cat /proc/net/tcp /proc/net/tcp6 2>/dev/null | awk -v p=":$hex" '$2 ~ p"$" && $4 == "0A" {f=1} END {exit !f}'
}

stop_cluster() {
    [ -f "$STATE" ] || return 0
    dir=$(sed -n 's/^dir=//p' "$STATE")
    user=$(sed -n 's/^user=//p' "$STATE")
    bin=$(sed -n 's/^bin=//p' "$STATE")
    RUN_AS="$user"
    if [ -n "$dir" ] && [ -f "$dir/data/postmaster.pid" ]; then
        as_server "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || say "pg_ctl stop failed"
    fi
    case "$dir" in
        */aranea-pg.*) rm -rf "$dir" ;;
    esac
    rm -f "$STATE"
}

start_cluster() {
    stop_cluster   # a cluster left behind by an earlier run goes first
    BIN=$(pg_bin)
    pick_user
    DIR=$(mktemp -d "${TMPDIR:-/tmp}/aranea-pg.XXXXXX")
    chmod 0755 "$DIR"
    if [ -n "$RUN_AS" ]; then
        chown "$RUN_AS" "$DIR"
        # A TMPDIR under a private home is out of the server account's reach: use /tmp then.
        if ! as_server test -w "$DIR"; then
            rmdir "$DIR"
            DIR=$(mktemp -d /tmp/aranea-pg.XXXXXX)
            chmod 0755 "$DIR"
            chown "$RUN_AS" "$DIR"
        fi
    fi
    as_server mkdir "$DIR/data" "$DIR/run"
    printf 'dir=%s\nuser=%s\nbin=%s\n' "$DIR" "$RUN_AS" "$BIN" > "$STATE"

    if ! as_server "$BIN/initdb" -D "$DIR/data" -U "$DBUSER" --auth=trust -E UTF8 --locale=C.UTF-8 \
            >"$DIR/initdb.log" 2>&1; then
        say "initdb failed:"; cat "$DIR/initdb.log" >&2
        stop_cluster; exit 1
    fi

    tries=0
    while :; do
        tries=$((tries + 1))
        if [ "$tries" -gt 50 ]; then say "no free port found"; stop_cluster; exit 1; fi
        # A random port from the dynamic range that nothing listens on yet.
        PORT=$(( 20000 + ($(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 40000) ))
        if port_busy "$PORT"; then continue; fi
        # Throwaway data: durability off, enough connections for parallel tests.
        if as_server "$BIN/pg_ctl" -D "$DIR/data" -l "$DIR/server.log" -w -t 60 \
                -o "-p $PORT -h 127.0.0.1 -k $DIR/run -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300" \
                start >/dev/null 2>&1; then
            break
        fi
        if [ "$tries" -ge 8 ] || ! grep -qi "address already in use" "$DIR/server.log" 2>/dev/null; then
            say "the server did not start:"; tail -20 "$DIR/server.log" >&2 || true
            stop_cluster; exit 1
        fi
    done
    printf 'port=%s\n' "$PORT" >> "$STATE"

    if ! "$BIN/createdb" -h 127.0.0.1 -p "$PORT" -U "$DBUSER" "$DBNAME" >"$DIR/createdb.log" 2>&1; then
        say "createdb failed:"; cat "$DIR/createdb.log" >&2
        stop_cluster; exit 1
    fi
    echo "host=127.0.0.1 port=$PORT dbname=$DBNAME user=$DBUSER"
}

case "${1:-}" in
    start) start_cluster ;;
    stop) stop_cluster ;;
    *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
