#!/usr/bin/env bash
# Throughput of wipewell against GNU shred and against the write-through limit, on one file
# system. Outside the default test run:
#
#   bench/wipewell/shred_bench.sh [work-folder]
#
# The same files (FILES files of SIZE_MB MiB) are shredded by wipewell (DoD 5220.22-M, three
# passes, every write written through, bypassing the cache where the file system allows it)
# and by GNU shred (three passes, removed afterwards), and the same bytes are written with
# dd bs=1M oflag=direct (the disk's streaming limit) and dd bs=64k oflag=direct,dsync (one
# 64 KiB write at a time, each written through). Only wipewell and shred also cut,
# rename and delete each file.
# Every side is checked on disk afterwards. Each measurement is the median of RUNS runs.
# Then the queue-depth curve: the shredder's pass writer alone over the same files with
# DEPTHS writes in flight (bench/wipewell/queue_depth.cpp), from which the shredder's depth
# is chosen. The machine and its load average before and after are printed with the figures,
# and, where strace is installed, the futex and lseek calls per write of one wipewell run.
# WIPEWELL and QUEUE_DEPTH name built programs; without them the script builds them
# (Release) first.
set -euo pipefail

FILES=${FILES:-4}
SIZE_MB=${SIZE_MB:-32}
RUNS=${RUNS:-5}
PASSES=3
DEPTHS=${DEPTHS:-1 2 4 8 16 32 64}

# shellcheck source=bench/wipewell/bench_common.sh
source "$(dirname "$0")/bench_common.sh"
bench_setup wipewell-bench "${1:-}" machine shred dd

bytes_per_file=$((SIZE_MB * 1024 * 1024))
total=$((FILES * bytes_per_file * PASSES))


make_files() {  # folder
    mkdir -p "$1"
    for i in $(seq 1 "$FILES"); do
        head -c "$bytes_per_file" /dev/urandom >"$1/f$i.bin"
    done
    sync
}

# A machine of its own: C: is <work>/machine/drive_c, the program folder C:\Prog.
make_machine() {
    rm -rf "$work/machine"
    mkdir -p "$work/machine/drive_c/Prog" "$work/machine/registry/users"
    printf '[System]\nUserName = Bench\n' >"$work/machine/machine.ini"
    printf 'QUORVANE REGISTRY HIVE 1\n[HKEY_CURRENT_USER\\Software\\Quorvane Grellon\\Shredder]\n"AppPath" = sz "C:\\\\Prog"\n' \
        >"$work/machine/registry/users/bench.hive"
}

run_wipewell() {  # [command the program runs under...]
    make_machine
    make_files "$work/machine/drive_c/bench"
    local args=("/s" "bench" "/O1")
    for i in $(seq 1 "$FILES"); do args+=("C:\\bench\\f$i.bin"); done
    local start end
    start=$(now)
    QUORVANE_ROOT="$work/machine" "$@" "$WIPEWELL" "${args[@]}" </dev/null >/dev/null
    end=$(now)
    [ -z "$(ls -A "$work/machine/drive_c/bench")" ] || fail "wipewell left files behind"
    grep -q "^Success" "$work/machine/drive_c/Prog/log.txt" || fail "wipewell did not log Success"
    calc "$end - $start"
}

# The system calls of one wipewell run per write of its passes, all threads counted (strace
# -f -c): futex (wake-ups and waits between the writers and the thread that hands out the
# writes) and lseek. Empty without strace.
syscalls_per_write() {
    command -v strace >/dev/null || return 0
    run_wipewell strace -f -c -o "$work/strace.txt" >/dev/null
    awk '$NF == "futex" { f = $4 } $NF == "lseek" { l = $4 }
         $NF == "write" || $NF == "pwrite64" { w += $4 }
         END { printf "system calls per write (strace -f -c, %d writes): futex %.1f, lseek %.1f\n",
                      w, f / w, l / w }' "$work/strace.txt"
}

run_shred() {
    rm -rf "$work/shred"
    make_files "$work/shred"
    local start end
    start=$(now)
    shred -n "$PASSES" --remove=wipesync "$work"/shred/f*.bin
    end=$(now)
    [ -z "$(ls -A "$work/shred")" ] || fail "shred left files behind"
    calc "$end - $start"
}

# Zeroes every file PASSES times with dd: the folder, dd's block size and its byte count,
# its conv and oflag flags. Every file is checked afterwards.
dd_passes() {
    local dir=$work/$1 bs=$2 block=$3 conv=$4 oflag=$5
    rm -rf "$dir"
    make_files "$dir"
    local blocks=$((bytes_per_file / block)) start end
    start=$(now)
    for pass in $(seq 1 "$PASSES"); do
        for i in $(seq 1 "$FILES"); do
            dd if=/dev/zero of="$dir/f$i.bin" bs="$bs" count="$blocks" conv="$conv" \
                oflag="$oflag" status=none
        done
    done
    end=$(now)
    for i in $(seq 1 "$FILES"); do
        cmp -s -n "$bytes_per_file" "$dir/f$i.bin" /dev/zero || fail "dd file $i not zeroed"
    done
    calc "$end - $start"
}

run_dd1m() { dd_passes dd1m 1M 1048576 notrunc,fsync direct; }
run_dd() { dd_passes dd 64k 65536 notrunc direct,dsync; }

for tool in shred dd cmp awk; do
    command -v "$tool" >/dev/null || fail "$tool is missing"
done
if [ -z "${QUEUE_DEPTH:-}" ]; then
    cmake -S "$top/bench/wipewell" -B "$top/build/bench-queue" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$top/build/bench-queue" --target wipewell_queue_depth -j3 >/dev/null
    QUEUE_DEPTH="$top/build/bench-queue/wipewell_queue_depth"
fi

load_before=$(load_line before)
bench_rounds wipewell shred dd1m dd
syscalls=$(syscalls_per_write)
make_machine
# shellcheck disable=SC2086
curve=$(QUORVANE_ROOT="$work/machine" "$QUEUE_DEPTH" 'C:\queue' "$FILES" "$SIZE_MB" "$PASSES" \
    "$RUNS" $DEPTHS) || fail "the queue-depth run failed"
load_after=$(load_line after)

mbps() { calc "$total / 1048576 / $1"; }
w=$(mbps "${seconds[wipewell]}")
s=$(mbps "${seconds[shred]}")
d=$(mbps "${seconds[dd]}")
m=$(mbps "${seconds[dd1m]}")
machine_line
printf '%s, %s\n' "$load_before" "$load_after"
printf 'file system: %s, %d files of %d MiB, %d passes, median of %d runs\n' \
    "$(stat -f -c %T "$work")" "$FILES" "$SIZE_MB" "$PASSES" "$RUNS"
printf '  wipewell                       %8.1f MiB/s\n' "$w"
printf '  GNU shred                      %8.1f MiB/s\n' "$s"
printf '  dd bs=64k oflag=direct,dsync   %8.1f MiB/s\n' "$d"
printf '  dd bs=1M oflag=direct          %8.1f MiB/s\n' "$m"
printf 'wipewell / shred (goal 1.0):                        %5.2f\n' "$(calc "$w / $s")"
printf 'wipewell / dd bs=1M oflag=direct (goal 0.9):        %5.2f\n' "$(calc "$w / $m")"
printf 'wipewell / dd bs=64k oflag=direct,dsync (the old):  %5.2f\n' "$(calc "$w / $d")"
[ -z "$syscalls" ] || printf '%s\n' "$syscalls"
printf 'queue depth of the pass writer (64 KiB writes, each written through; the same files):\n%s\n' \
    "$curve"
