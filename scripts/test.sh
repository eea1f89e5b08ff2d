#!/usr/bin/env bash
# Builds every variant and runs its tests, then the fuzz targets; ends with one summary line.
# The Windows variants run under wine, in a prefix of their own under build/.
# JOBS sets the parallelism (default: all cores), FUZZ_SECONDS the time of each fuzz target.
set -uo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}
# The profile-guided builds build the engine a first time inside the build: the same parallelism.
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
fuzz_seconds=${FUZZ_SECONDS:-60}
logs=build/logs
mkdir -p "$logs"

passed=0
failed=0

# Counts a step that did not get as far as running tests as one failure.
broken() {
    echo "$1 FAILED; the end of its log ($2):"
    tail -n 40 "$2"
    failed=$((failed + 1))
}

variant() {
    local preset=$1
    shift
    echo "=== $preset: configure and build"
    if ! cmake --preset "$preset" "$@" >"$logs/$preset-configure.log" 2>&1; then
        broken "configuring $preset" "$logs/$preset-configure.log"
        return
    fi
    if ! cmake --build --preset "$preset" -j "$jobs" >"$logs/$preset-build.log" 2>&1; then
        broken "building $preset" "$logs/$preset-build.log"
        return
    fi
    echo "=== $preset: tests"
    # Under wine a test fails now and then for wine's own reasons (its server has been seen to kill a
    # program with signal 9 as it exits, in one run of four): such a test gets a second run there, and
    # fails only when that fails too.
    local repeat=()
    [[ $preset == windows* ]] && repeat=(--repeat until-pass:2)
    ctest --preset "$preset" -j "$jobs" "${repeat[@]}" 2>&1 | tee "$logs/$preset-test.log"
    local summary
    summary=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$logs/$preset-test.log" | tail -n 1)
    if [ -z "$summary" ]; then
        broken "testing $preset" "$logs/$preset-test.log"
        return
    fi
    local bad total
    bad=$(echo "$summary" | awk '{print $1}')
    total=$(echo "$summary" | awk '{print $6}')
    passed=$((passed + total - bad))
    failed=$((failed + bad))
}

# The bench signatures of a Windows build beside the release build's; each counts as one test.
signature() {
    local preset=$1
    echo "=== $preset: configure, build, bench signature"
    if ! cmake --preset "$preset" >"$logs/$preset-configure.log" 2>&1 ||
        ! cmake --build --preset "$preset" -j "$jobs" --target quelm >"$logs/$preset-build.log" 2>&1; then
        broken "building $preset" "$logs/$preset-build.log"
        return
    fi
    local want got style
    # The classic search's signature, and the modern one's, which counts the network's evaluations too.
    for style in classic modern; do
        want=$(build/release/quelm -search $style bench | grep '^Nodes searched')
        got=$(scripts/wine.sh "build/$preset/quelm.exe" -search $style bench | tr -d '\r' | grep '^Nodes searched')
        if [ -n "$want" ] && [ "$want" = "$got" ]; then
            echo "$preset, $style search: $got"
            passed=$((passed + 1))
        else
            echo "$preset, $style search: bench signature \"$got\", the release build's \"$want\": FAILED"
            failed=$((failed + 1))
        fi
    done
}

# The sources as the tree's .clang-format lays them out; counts as one test.
formatting() {
    echo "=== format: clang-format --dry-run -Werror"
    local files
    mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'src/*.c' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' \
        'bench/*.h' 'tools/*.cpp' 'tools/*.h' | grep -v '^tests/data/')
    if clang-format --dry-run -Werror "${files[@]}" >"$logs/format.log" 2>&1; then
        echo "format: ${#files[@]} files as .clang-format lays them out"
        passed=$((passed + 1))
    else
        broken "the format check (clang-format --dry-run -Werror)" "$logs/format.log"
    fi
}

# The builds for processors with POPCNT and BMI2 run only on such a processor.
has_bmi2=false
grep -qw bmi2 /proc/cpuinfo && grep -qw popcnt /proc/cpuinfo && has_bmi2=true

formatting
variant release
if $has_bmi2; then
    variant release-bmi2
else
    echo "=== release-bmi2 and windows-bmi2: skipped, this processor has no BMI2"
fi
variant checked
variant sanitize
variant tsan
# The Windows programs run under wine, with one server for all their tests, which no test run
# leaves behind; their end-to-end tests use the release build's test programs.
export WINEPREFIX="$PWD/build/wine"
trap 'wineserver -k 2>/dev/null || true' EXIT
scripts/wine.sh --server
variant windows
variant windows-checked
if $has_bmi2; then
    signature windows-bmi2
fi
wineserver -k 2>/dev/null || true
if compgen -G "tests/fuzz/fuzz_*.cpp" >/dev/null; then
    variant fuzz -DQUELM_FUZZ_SECONDS="$fuzz_seconds"
fi

echo
echo "all variants: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
