#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the database tests.
#
#   eval "$(scripts/pg-cluster.sh start)"     # or: start --env-file FILE
#   WAREBOOK_TEST_ENGINE=postgres ctest ...
#   scripts/pg-cluster.sh stop                # or: stop DIR
#   scripts/pg-cluster.sh server restart      # or: server stop|start|restart DIR
#
# start initialises a cluster in a new temporary directory, listening on
# 127.0.0.1 on a free port with trust authentication for loopback, and prints
# the WAREBOOK_TEST_PG_* variables as export lines (also written to
# DIR/env and, when asked, to --env-file). stop stops the cluster named by
# its argument or by WAREBOOK_TEST_PG_DIR and removes the directory.
# server stops, starts or restarts the server of such a cluster and keeps
# the directory, for tests of what the program does while it is away.
#
# initdb and pg_ctl refuse to run as root: as root the cluster runs as the
# postgres user (PG_CLUSTER_USER overrides), in a directory that user can
# reach (TMPDIR, or /tmp when TMPDIR lies under a home of mode 700 such as
# /root), and its programs start in / rather than in the caller's folder,
# which may be a checkout that user cannot enter. The binaries are taken
# from PG_BINDIR, else /usr/lib/postgresql/15/bin, else pg_config --bindir.
set -euo pipefail

die() { echo "pg-cluster: $*" >&2; exit 1; }

find_bindir() {
    local d
    for d in "${PG_BINDIR:-}" /usr/lib/postgresql/15/bin; do
        if [[ -n "$d" && -x "$d/initdb" && -x "$d/pg_ctl" ]]; then echo "$d"; return; fi
    done
    if command -v pg_config >/dev/null 2>&1; then
        d="$(pg_config --bindir)"
        if [[ -x "$d/initdb" ]]; then echo "$d"; return; fi
    fi
    die "no PostgreSQL binaries found (install postgresql-15 or set PG_BINDIR)"
}

# Runs a command as the cluster's owner, from / (every path it is given is
# absolute).
as_owner() {
    if [[ -n "$OWNER" ]]; then
        (cd / && exec runuser -u "$OWNER" -- "$@")
    else
        "$@"
    fi
}

port_in_use() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

free_port() {
    local p tries=0
    while ((tries < 200)); do
        p=$((20000 + RANDOM % 40000))
        if ! port_in_use "$p"; then echo "$p"; return; fi
        tries=$((tries + 1))
    done
    die "no free port found"
}

cmd_start() {
    local env_file=""
    while (($#)); do
        case "$1" in
            --env-file) env_file="${2:?--env-file needs a path}"; shift 2 ;;
            *) die "unknown argument: $1" ;;
        esac
    done

    local bindir; bindir="$(find_bindir)"
    OWNER=""
    if [[ "$(id -u)" == 0 ]]; then
        OWNER="${PG_CLUSTER_USER:-postgres}"
        id "$OWNER" >/dev/null 2>&1 || die "user $OWNER does not exist"
    fi

    local base="${TMPDIR:-/tmp}"
    [[ "$base" == /* ]] || base="$PWD/$base"
    if [[ -n "$OWNER" ]] && ! as_owner test -x "$base"; then
        echo "pg-cluster: $OWNER cannot reach $base; the cluster goes to /tmp" >&2
        base=/tmp
    fi
    local dir; dir="$(mktemp -d "$base/wb-pg.XXXXXX")"
    chmod 755 "$dir"
    [[ -n "$OWNER" ]] && chown "$OWNER" "$dir"

    local locale_args=(--locale=C.UTF-8)
    if ! locale -a 2>/dev/null | grep -qiE '^c\.utf-?8$'; then locale_args=(--no-locale); fi
    if ! as_owner "$bindir/initdb" -D "$dir/data" -U postgres -E UTF8 "${locale_args[@]}" \
            --auth-local=trust --auth-host=trust >"$dir/initdb.log" 2>&1; then
        cat "$dir/initdb.log" >&2
        rm -rf "$dir"
        die "initdb failed"
    fi

    # Loopback only, trust; durability is of no use to a throw-away cluster.
    cat >>"$dir/data/postgresql.conf" <<EOF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$dir'
max_connections = 300
fsync = off
synchronous_commit = off
full_page_writes = off
EOF

    local port attempt started=0
    for attempt in 1 2 3 4 5; do
        port="$(free_port)"
        if as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
                -o "-p $port" start >/dev/null 2>&1; then
            started=1
            break
        fi
    done
    if ((started == 0)); then
        cat "$dir/server.log" >&2 || true
        rm -rf "$dir"
        die "the server did not start"
    fi

    {
        echo "export WAREBOOK_TEST_PG_HOST=127.0.0.1"
        echo "export WAREBOOK_TEST_PG_PORT=$port"
        echo "export WAREBOOK_TEST_PG_USER=postgres"
        echo "export WAREBOOK_TEST_PG_DIR=$dir"
    } >"$dir/env"
    [[ -n "$env_file" ]] && cp "$dir/env" "$env_file"
    cat "$dir/env"
}

cmd_stop() {
    local dir="${1:-${WAREBOOK_TEST_PG_DIR:-}}"
    [[ -n "$dir" ]] || die "stop: give the cluster directory or set WAREBOOK_TEST_PG_DIR"
    [[ -d "$dir/data" ]] || die "stop: $dir holds no cluster"
    case "$(basename "$dir")" in wb-pg.*) ;; *) die "stop: $dir was not made by this script" ;; esac

    local bindir; bindir="$(find_bindir)"
    OWNER=""
    if [[ "$(id -u)" == 0 ]]; then OWNER="$(stat -c %U "$dir/data")"; fi
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
}

cmd_server() {
    local action="${1:-}"
    local dir="${2:-${WAREBOOK_TEST_PG_DIR:-}}"
    case "$action" in start|stop|restart) ;; *) die "server: give stop, start or restart" ;; esac
    [[ -n "$dir" ]] || die "server: give the cluster directory or set WAREBOOK_TEST_PG_DIR"
    [[ -d "$dir/data" && -f "$dir/env" ]] || die "server: $dir holds no cluster"
    case "$(basename "$dir")" in wb-pg.*) ;; *) die "server: $dir was not made by this script" ;; esac

    local bindir; bindir="$(find_bindir)"
    OWNER=""
    if [[ "$(id -u)" == 0 ]]; then OWNER="$(stat -c %U "$dir/data")"; fi
    local port; port="$(sed -n 's/^export WAREBOOK_TEST_PG_PORT=//p' "$dir/env")"
    case "$action" in
        stop) as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null ;;
        *) as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -m fast -w -t 60 \
               -o "-p $port" "$action" >/dev/null ;;
    esac
}

case "${1:-}" in
    start) shift; cmd_start "$@" ;;
    stop) shift; cmd_stop "$@" ;;
    server) shift; cmd_server "$@" ;;
    *) echo "usage: $0 start [--env-file FILE] | stop [DIR] | server stop|start|restart [DIR]" >&2; exit 2 ;;
esac
