#!/usr/bin/env bash
# stop_process, which every host script's clean-up uses, ends within its grace period plus a
# little, whatever the process does with SIGTERM, and wait_for_exit gives up at its limit.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/stop-process.sh"
failures=0
check() {  # NAME CONDITION...
    local name=$1
    shift
    if "$@"; then echo "passed: $name"; else echo "FAILED: $name"; failures=$((failures + 1)); fi
}
elapsed_since() { echo $(( $(date +%s%N) / 1000000 - $1 )); }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# A process that ignores SIGTERM: killed after the grace period.
bash -c 'trap "" TERM; while :; do sleep 0.05; done' &
stubborn=$!
sleep 0.2
start=$(now_ms)
stop_process "$stubborn" 1 2>/dev/null
took=$(elapsed_since "$start")
check "a process that ignores SIGTERM is gone after a 1 s grace period ($took ms)" \
    bash -c "! kill -0 $stubborn 2>/dev/null && [ $took -ge 900 ] && [ $took -lt 3000 ]"

# A process that ends on SIGTERM: no waiting for the grace period.
sleep 30 &
polite=$!
start=$(now_ms)
stop_process "$polite" 5
took=$(elapsed_since "$start")
check "a process that ends on SIGTERM is collected at once ($took ms)" \
    bash -c "! kill -0 $polite 2>/dev/null && [ $took -lt 1000 ]"

# A process group, as the standalone and its X server run in.
setsid bash -c 'trap "" TERM; sleep 30 & wait' &
group=$!
sleep 0.2
stop_process "-$group" 1 2>/dev/null
sleep 0.2
check "a process group that ignores SIGTERM is gone" bash -c "source '$(dirname "${BASH_SOURCE[0]}")/stop-process.sh'; ! is_running -$group"

# wait_for_exit gives up at its limit on a process that keeps running.
sleep 30 &
running=$!
start=$(now_ms)
wait_for_exit "$running" 1
result=$?
took=$(elapsed_since "$start")
check "wait_for_exit answers 1 after its 1 s limit ($took ms)" bash -c "[ $result -eq 1 ] && [ $took -lt 3000 ]"
stop_process "$running"

[ "$failures" -eq 0 ] || { echo "FAILED: $failures case(s)"; exit 1; }
echo "PASSED: stop_process and wait_for_exit are bounded"
