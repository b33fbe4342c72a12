#!/usr/bin/env bash
# Throughput of wipewell's drive shredding against the write-through limit, on one file
# system. Outside the default test run:
#
#   bench/wipewell/drive_bench.sh [work-folder]
#
# Whole drive: a SIZE_MB MiB FAT32 image (mkfs.fat) attached as drive E: is shredded whole
# with Quick Shred (one pass, through the volume device, write-through and bypassing the
# cache). Free space: a folder drive F: with a Capacity of SIZE_MB MiB has its free space
# shredded by a scheduled job (/D0, Quick Shred: the zero fill of the temporary files, each
# write written through). The write-through limit is dd bs=64k oflag=direct,dsync writing as
# many bytes into a file of the same file system. The goal is at least 90% of that limit.
# Every side is checked afterwards; each measurement is the median of RUNS runs, the sides
# taking turns in every round. WIPEWELL names a built program; without it the script builds
# one (Release) first.
set -euo pipefail

SIZE_MB=${SIZE_MB:-256}
RUNS=${RUNS:-3}

# shellcheck source=bench/wipewell/bench_common.sh
source "$(dirname "$0")/bench_common.sh"
bench_setup wipewell-drive-bench "${1:-}" machine e.img dd.bin planted.txt

bytes=$((SIZE_MB * 1024 * 1024))

tool() { for d in /usr/sbin /sbin /usr/bin /bin; do [ -x "$d/$1" ] && { echo "$d/$1"; return; }; done; fail "$1 is missing"; }
MKFS_FAT=$(tool mkfs.fat)
FSCK_FAT=$(tool fsck.fat)
MCOPY=$(tool mcopy)

# A machine of its own: C: holds the program folder C:\Prog, E: the image, F: a folder drive
# of SIZE_MB MiB.
make_machine() {
    rm -rf "$work/machine"
    mkdir -p "$work/machine/drive_c/Prog" "$work/machine/drive_f" "$work/machine/registry/users"
    printf '[System]\nUserName = Bench\n[Drive C]\nFolder = drive_c\n[Drive E]\nImage = %s\nLabel = DATA\n[Drive F]\nFolder = drive_f\nCapacity = %d\n' \
        "$work/e.img" "$bytes" >"$work/machine/machine.ini"
    printf 'QUORVANE REGISTRY HIVE 1\n[HKEY_CURRENT_USER\\Software\\Quorvane Grellon\\Shredder]\n"AppPath" = sz "C:\\\\Prog"\n' \
        >"$work/machine/registry/users/bench.hive"
}

run_whole() {
    make_machine
    rm -f "$work/e.img"
    truncate -s "$bytes" "$work/e.img"
    "$MKFS_FAT" -F 32 -n DATA "$work/e.img" >/dev/null
    local marker="planted-$RANDOM-$RANDOM"
    { yes "$marker" || true; } | head -c 1048576 >"$work/planted.txt"
    "$MCOPY" -i "$work/e.img" "$work/planted.txt" ::PLANTED.TXT
    sync
    local start end
    start=$(now)
    # The job's confirmation, whole drive and leave it, the drive's own warning.
    printf 'yes\n1007\n1037\nOK\nyes\n' |
        QUORVANE_ROOT="$work/machine" "$WIPEWELL" 'E:\' >/dev/null
    end=$(now)
    "$FSCK_FAT" -n "$work/e.img" >/dev/null || fail "the shredded image is no FAT32 volume"
    ! grep -q -a -F "$marker" "$work/e.img" || fail "planted bytes left in the image"
    calc "$end - $start"
}

run_free() {
    make_machine
    local start end
    start=$(now)
    QUORVANE_ROOT="$work/machine" "$WIPEWELL" '/s' 'bench' '/O0' '/D0' 'F:\' </dev/null >/dev/null
    end=$(now)
    [ ! -e "$work/machine/drive_f/SHREDTMP.\$\$\$" ] || fail "temporary folder left behind"
    grep -q "^Success" "$work/machine/drive_c/Prog/log.txt" || fail "wipewell did not log Success"
    calc "$end - $start"
}

run_dd() {
    rm -f "$work/dd.bin"
    local start end
    start=$(now)
    dd if=/dev/zero of="$work/dd.bin" bs=64k count=$((bytes / 65536)) oflag=direct,dsync status=none
    end=$(now)
    cmp -s -n "$bytes" "$work/dd.bin" /dev/zero || fail "dd file not zeroed"
    calc "$end - $start"
}

bench_rounds whole free dd

mbps() { calc "$SIZE_MB / $1"; }
w=$(mbps "${seconds[whole]}")
f=$(mbps "${seconds[free]}")
d=$(mbps "${seconds[dd]}")
printf 'file system: %s, %d MiB, one pass, median of %d runs\n' \
    "$(stat -f -c %T "$work")" "$SIZE_MB" "$RUNS"
printf '  wipewell whole drive (FAT32 image)  %8.1f MiB/s\n' "$w"
printf '  wipewell free space (folder drive)  %8.1f MiB/s\n' "$f"
printf '  dd bs=64k oflag=direct,dsync        %8.1f MiB/s\n' "$d"
printf 'whole drive / write-through limit:   %6.1f%%\n' "$(calc "100 * $w / $d")"
printf 'free space / write-through limit:    %6.1f%%\n' "$(calc "100 * $f / $d")"
