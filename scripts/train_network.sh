#!/usr/bin/env bash
# Trains the evaluation network from the data generator's files and records how it was made:
#   scripts/train_network.sh OUT SEED DATA... [-- OPTION...]
# quelm_train runs with the seed, the data files in the order given and the options of the shipped
# network (below), which options after -- add to or override (the last of a kind counts). The same
# data, options and seed make the same file, with any number of threads (THREADS, 4 unless set).
# Beside OUT it writes OUT.log: the command, the commit it was built from, each data file's size
# and SHA-256 sum, and quelm_train's output. QUELM_TRAIN names the program; without it
# build/release/quelm_train is used, built first if it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 3 ]; then
    echo "usage: scripts/train_network.sh OUT SEED DATA... [-- OPTION...]" >&2
    exit 2
fi
out=$1
seed=$2
shift 2
data=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    data+=("$1")
    shift
done
[ $# -gt 0 ] && shift
extra=("$@")

# The shipped network's training.
options=(--hidden 256 --lambda 0.1 --epochs 6 --batch 16384 --lr 0.001 --max-score 3000 --validation 0.1)

train=${QUELM_TRAIN:-build/release/quelm_train}
if [ -z "${QUELM_TRAIN:-}" ] && [ ! -x "$train" ]; then
    if [ ! -f build/release/CMakeCache.txt ]; then
        cmake --preset release -DQUELM_TESTS=OFF -DQUELM_BENCHMARKS=OFF -DQUELM_CLIENT_TESTS=OFF >/dev/null
    fi
    cmake --build --preset release -j "${JOBS:-$(nproc)}" --target quelm_train
fi

command=("$train" "${options[@]}" --seed "$seed" --threads "${THREADS:-4}" "${extra[@]}" --out "$out" "${data[@]}")
{
    echo "command: ${command[*]}"
    echo "commit: $(git rev-parse HEAD 2>/dev/null || echo unknown)$(git diff --quiet HEAD 2>/dev/null || echo ' (with changes)')"
    for file in "${data[@]}"; do
        echo "data: $file $(stat -c %s "$file") bytes, sha256 $(sha256sum "$file" | cut -d' ' -f1)"
    done
} | tee "$out.log"
"${command[@]}" | tee -a "$out.log"
