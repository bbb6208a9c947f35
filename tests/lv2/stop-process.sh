# Sourced by the host test scripts: ends processes within a bounded time, so a server or host
# that does not go when asked (a dummy-driver JACK server may take long) can never hang a test.
#
#   stop_process PID [GRACE]   SIGTERM, up to GRACE seconds (default 5) for it to end, then
#                              SIGKILL; a negative PID names a process group
#   wait_for_exit PID SECONDS  waits up to SECONDS for PID to end; 0 if it did, 1 if not
#   is_running PID             true while PID (negative: any of its process group) runs

# True while PID (or, negative, a member of its process group) runs. A zombie does not run:
# a group member orphaned by the group's end waits there until init collects it.
is_running() {
    local pid=$1
    if [ "${pid#-}" != "$pid" ]; then
        ps -e -o pgid=,stat= 2>/dev/null | awk -v g="${pid#-}" '$1 == g && $2 !~ /^Z/ { found = 1 } END { exit !found }'
    else
        local state
        state=$(ps -o stat= -p "$pid" 2>/dev/null) || return 1
        [ -n "$state" ] && [ "${state#Z}" = "$state" ]
    fi
}

wait_for_exit() {
    local pid=$1 limit=$2 tick
    for ((tick = 0; tick < limit * 10; tick++)); do
        is_running "$pid" || return 0
        sleep 0.1
    done
    ! is_running "$pid"
}

stop_process() {
    local pid=$1 grace=${2:-5}
    [ -n "$pid" ] || return 0
    kill -TERM -- "$pid" 2>/dev/null || return 0
    if ! wait_for_exit "$pid" "$grace"; then
        echo "note: process ${pid#-} did not end within $grace s of SIGTERM; sent SIGKILL" >&2
        kill -KILL -- "$pid" 2>/dev/null || true
    fi
    # Collects a child of this shell; a process killed outright ends at once.
    [ "${pid#-}" = "$pid" ] && wait "$pid" 2>/dev/null
    return 0
}
