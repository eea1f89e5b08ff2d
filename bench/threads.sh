#!/usr/bin/env bash
# The parallel search's speed-up: the bench positions to their fixed depth on 1, 2, 4 and 8 threads,
# the time to depth and the node rate, each as a ratio to one thread. Best of several runs.
# Usage: bench/threads.sh path/to/quelm [runs]
set -euo pipefail
quelm=${1:?usage: threads.sh path/to/quelm [runs]}
runs=${2:-3}

now() { date +%s%N; }

echo "threads: the bench on this machine's $(nproc) cores (other work on it counts against the figures)"
printf '%8s %10s %8s %12s %8s %12s\n' threads time-ms ratio nodes/s ratio nodes
base_time=""
base_rate=""
for threads in 1 2 4 8; do
    best_time=""
    best_rate=0
    best_nodes=0
    for _ in $(seq "$runs"); do
        t0=$(now)
        out=$("$quelm" -threads "$threads" bench)
        t1=$(now)
        ms=$(((t1 - t0) / 1000000))
        rate=$(echo "$out" | awk '/Nodes\/second:/ {print $2}')
        nodes=$(echo "$out" | awk '/Nodes searched:/ {print $3}')
        if [ -z "$best_time" ] || [ "$ms" -lt "$best_time" ]; then
            best_time=$ms
            best_nodes=$nodes
        fi
        [ "$rate" -gt "$best_rate" ] && best_rate=$rate
    done
    [ -z "$base_time" ] && base_time=$best_time && base_rate=$best_rate
    awk -v t="$threads" -v ms="$best_time" -v ms1="$base_time" -v r="$best_rate" -v r1="$base_rate" \
        -v n="$best_nodes" 'BEGIN { printf "%8d %10d %8.2f %12d %8.2f %12d\n", t, ms, ms1 / ms, r, r / r1, n }'
done
echo "(time ratio: one thread's time over this one's, the speed-up to the same depth)"
