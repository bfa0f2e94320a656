# shellcheck shell=bash
# Sourced by the scripts that need a development server on 127.0.0.1.
#
#   at_exit CMD [ARGS...]        runs the command when the script exits (last registered first)
#   start_devserver EXE [ARGS...]
#       starts the server in the background, waits for the URL that it prints on
#       its first line and sets url; the server is stopped when the script exits.
#       Ends the script with the server's log if the server dies or gives no URL.

_at_exit_commands=()

_run_at_exit()
{
    local i
    for ((i = ${#_at_exit_commands[@]} - 1; i >= 0; i--)); do
        eval "${_at_exit_commands[i]}" || true
    done
}

at_exit()
{
    _at_exit_commands+=("$(printf '%q ' "$@")")
    trap _run_at_exit EXIT
}

_stop_devserver()
{
    if kill -0 "$1" 2>/dev/null; then
        kill "$1"
        wait "$1" 2>/dev/null || true
    fi
}

start_devserver()
{
    local dir pid
    dir=$(mktemp -d)
    at_exit rm -rf "$dir"
    "$@" >"$dir/url" 2>"$dir/server.log" &
    pid=$!
    at_exit _stop_devserver "$pid"
    for _ in $(seq 100); do
        [ -s "$dir/url" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    url=$(head -n 1 "$dir/url")
    if [ -z "$url" ] || ! kill -0 "$pid" 2>/dev/null; then
        echo "$(basename "$0"): the development server did not start" >&2
        cat "$dir/server.log" >&2
        exit 1
    fi
}
