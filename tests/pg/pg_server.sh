#!/bin/sh
# The tests' own PostgreSQL server: a fresh cluster in a folder of its own,
# reached only through a Unix socket in that folder, never through the network
# and never the machine's own clusters.
#   pg_server.sh start DIR   creates DIR, a cluster in DIR/data, starts it
#   pg_server.sh stop DIR    stops it and removes DIR
#   pg_server.sh halt DIR    stops it and keeps its cluster (a server lost)
#   pg_server.sh resume DIR  starts the kept cluster again (the server back)
# The connection URI is then postgresql:///postgres?host=DIR&user=tablora.
# The server refuses to run as root; run as root, the cluster belongs to the
# unprivileged user "nobody" (the test process, root, still reaches the
# socket).
set -e
cmd="$1"
dir="$2"
[ -n "$dir" ] || { echo "usage: $0 start|stop|halt|resume DIR" >&2; exit 2; }
bin=/usr/lib/postgresql/15/bin
[ -x "$bin/initdb" ] || bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | tail -n 1)"

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u nobody -- "$@"
    else
        "$@"
    fi
}

case "$cmd" in
start)
    # A server left running by an interrupted run is stopped first.
    if [ -f "$dir/data/postmaster.pid" ]; then
        as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    mkdir -p "$dir"
    [ "$(id -u)" -eq 0 ] && chown nobody "$dir"
    chmod 755 "$dir"
    as_owner "$bin/initdb" -D "$dir/data" -U tablora -A trust -E UTF8 --locale=C.UTF-8 \
        >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    {
        echo "listen_addresses = ''"
        echo "unix_socket_directories = '$dir'"
        echo "unix_socket_permissions = 0777"
        echo "fsync = off"
        echo "max_connections = 60"
    } >>"$dir/data/postgresql.conf"
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null ||
        { cat "$dir/server.log" >&2; exit 1; }
    ;;
halt)
    as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null
    ;;
resume)
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null ||
        { cat "$dir/server.log" >&2; exit 1; }
    ;;
stop)
    if [ -f "$dir/data/postmaster.pid" ]; then
        as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null || true
    fi
    rm -rf "$dir"
    ;;
*)
    echo "usage: $0 start|stop|halt|resume DIR" >&2
    exit 2
    ;;
esac
