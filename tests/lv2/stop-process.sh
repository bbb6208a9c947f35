# Sourced by the host test scripts: ends processes within a bounded time, so a server or host
# that does not go when asked (a dummy-driver JACK server may take long) can never hang a test.
#
#   stop_process PID [GRACE]   SIGTERM, up to GRACE seconds (default 5) for it to end, then
#                              SIGKILL; a negative PID names a process group
#   wait_for_exit PID SECONDS  waits up to SECONDS for PID to end; 0 if it did, 1 if not

wait_for_exit() {
    local pid=$1 limit=$2 tick
    for ((tick = 0; tick < limit * 10; tick++)); do
        kill -0 -- "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    ! kill -0 -- "$pid" 2>/dev/null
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
