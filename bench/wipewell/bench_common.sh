# Shared by the shredder's benchmarks (sourced, not run): the work folder, the program and
# the helpers that time and check the sides.
#
#   bench_setup <prefix> <work folder or ""> <paths to remove from a given work folder...>
#
# sets `top` and `work` (the folder given as the script's first argument, or a new temporary
# one, cleared at exit by the command in `bench_cleanup`) and WIPEWELL (a Release build of the program unless it names one).

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\\n\", $1 }"; }
median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
fail() { echo "check failed: $*" >&2; exit 1; }

bench_setup() {  # prefix, work-folder argument (may be empty), paths cleared at exit
    local prefix=$1 given=$2
    shift 2
    top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    if [ -n "$given" ]; then
        mkdir -p "$given"
        work=$(cd "$given" && pwd)
        local paths=()
        for p in "$@"; do paths+=("$work/$p"); done
        bench_cleanup="rm -rf ${paths[*]@Q}"
    else
        work=$(mktemp -d "${TMPDIR:-/tmp}/$prefix.XXXXXX")
        bench_cleanup="rm -rf ${work@Q}"
    fi
    trap 'eval "$bench_cleanup"' EXIT
    if [ -z "${WIPEWELL:-}" ]; then
        cmake -S "$top" -B "$top/build/bench-wipewell" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DQV_TESTS=OFF >/dev/null
        cmake --build "$top/build/bench-wipewell" --target wipewell -j3 >/dev/null
        WIPEWELL="$top/build/bench-wipewell/wipewell/wipewell"
    fi
}

# The machine the figures come from: its cores and processor, and the load average now.
machine_line() {
    local model
    model=$(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)
    printf 'machine: %d cores (%s), %s MiB memory\n' "$(nproc)" "${model:-unknown}" \
        "$(awk '/^MemTotal/ {printf "%d", $2 / 1024}' /proc/meminfo)"
}
load_line() {  # when
    printf 'load average %s: %s\n' "$1" "$(cut -d' ' -f1-3 /proc/loadavg)"
}

# Runs run_<side> for every side RUNS times, the sides taking turns in every round and the
# order turning from round to round (so a disk that slows down or speeds up during the
# benchmark weighs on all of them alike), and puts the median of each side into the
# associative array `seconds`.
declare -A seconds
bench_rounds() {  # sides...
    local -A lists
    local side round=0 sides=("$@")
    for _ in $(seq 1 "$RUNS"); do
        local first=$((round % ${#sides[@]}))
        for side in "${sides[@]:first}" "${sides[@]:0:first}"; do
            lists[$side]+="$(run_"$side")"$'\n'
        done
        round=$((round + 1))
    done
    for side in "$@"; do
        seconds[$side]=$(printf '%s' "${lists[$side]}" | median)
    done
}
