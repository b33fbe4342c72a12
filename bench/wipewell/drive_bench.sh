#!/usr/bin/env bash
# Throughput of wipewell's drive shredding against the write-through limit, on one file
# system. Outside the default test run:
#
#   bench/wipewell/drive_bench.sh [work-folder]
#
# Whole drive: a SIZE_MB MiB FAT32 image (mkfs.fat) attached as drive E: is shredded whole
# with Quick Shred (one pass, through the volume device, write-through and bypassing the
# cache); its write-through limit is dd bs=64k oflag=direct,dsync writing as many bytes into
# a file of the file system that holds the image. Free space: a SIZE_MB MiB ext4 image
# (mkfs.ext4), loop-mounted as the folder of drive F:, has its free space shredded by a
# scheduled job (/D0, Quick Shred: the zero fill of the temporary files, each write written
# through); its limit is the same dd filling the same free space of a fresh image of the
# same kind. Mounting needs root; without it the free-space side is left out. The goal is at
# least 90% of the limit.
# Every side is checked afterwards; each measurement is the median of RUNS runs, the sides
# taking turns in every round. The machine and its load average before and after are printed
# with the figures. WIPEWELL names a built program; without it the script builds
# one (Release) first.
set -euo pipefail

SIZE_MB=${SIZE_MB:-256}
RUNS=${RUNS:-3}

# shellcheck source=bench/wipewell/bench_common.sh
source "$(dirname "$0")/bench_common.sh"
bench_setup wipewell-drive-bench "${1:-}" machine e.img f.img mnt dd.bin planted.txt

bytes=$((SIZE_MB * 1024 * 1024))

tool() { for d in /usr/sbin /sbin /usr/bin /bin; do [ -x "$d/$1" ] && { echo "$d/$1"; return; }; done; fail "$1 is missing"; }
MKFS_FAT=$(tool mkfs.fat)
FSCK_FAT=$(tool fsck.fat)
MCOPY=$(tool mcopy)
MKFS_EXT4=$(tool mkfs.ext4)
MOUNT=$(tool mount)
UMOUNT=$(tool umount)
trap '"$UMOUNT" "$work/mnt" 2>/dev/null || true; eval "$bench_cleanup"' EXIT

# A machine of its own: C: holds the program folder C:\Prog, E: the FAT32 image, M: the
# mounted ext4 image.
make_machine() {
    rm -rf "$work/machine"
    mkdir -p "$work/machine/drive_c/Prog" "$work/machine/registry/users"
    printf '[System]\nUserName = Bench\n[Drive C]\nFolder = drive_c\n[Drive E]\nImage = %s\nLabel = DATA\n[Drive M]\nFolder = %s\n' \
        "$work/e.img" "$work/mnt" >"$work/machine/machine.ini"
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
    calc "$SIZE_MB / ($end - $start)"
}

# A fresh ext4 image mounted at <work>/mnt; prints its free bytes.
mount_fresh() {
    "$UMOUNT" "$work/mnt" 2>/dev/null || true
    rm -f "$work/f.img"
    truncate -s "$bytes" "$work/f.img"
    "$MKFS_EXT4" -q -F -m 0 "$work/f.img"
    mkdir -p "$work/mnt"
    "$MOUNT" -o loop "$work/f.img" "$work/mnt" || return 1
    df -B1 --output=avail "$work/mnt" | tail -1
}

run_free() {
    make_machine
    local free start end
    free=$(mount_fresh)
    start=$(now)
    QUORVANE_ROOT="$work/machine" "$WIPEWELL" '/s' 'bench' '/O0' '/D0' 'M:\' </dev/null >/dev/null
    end=$(now)
    [ ! -e "$work/mnt/SHREDTMP.\$\$\$" ] || fail "temporary folder left behind"
    "$UMOUNT" "$work/mnt"
    # ext4 keeps a little of its free space from users, which the job logs as a quota.
    grep -q -e "^Success" -e "quota in effect" "$work/machine/drive_c/Prog/log.txt" ||
        fail "wipewell logged a failure"
    calc "$free / 1048576 / ($end - $start)"
}

run_ddfree() {
    local free start end
    free=$(mount_fresh)
    start=$(now)
    dd if=/dev/zero of="$work/mnt/dd.bin" bs=64k count=$((free / 65536)) oflag=direct,dsync \
        status=none
    end=$(now)
    "$UMOUNT" "$work/mnt"
    calc "$free / 1048576 / ($end - $start)"
}

run_dd() {
    rm -f "$work/dd.bin"
    local start end
    start=$(now)
    dd if=/dev/zero of="$work/dd.bin" bs=64k count=$((bytes / 65536)) oflag=direct,dsync status=none
    end=$(now)
    cmp -s -n "$bytes" "$work/dd.bin" /dev/zero || fail "dd file not zeroed"
    calc "$SIZE_MB / ($end - $start)"
}

# Every side prints its MiB/s; bench_rounds keeps the median of each in `seconds`.
sides="whole dd"
if mount_fresh >/dev/null 2>&1; then
    "$UMOUNT" "$work/mnt"
    sides="whole dd free ddfree"
else
    echo "mounting is refused here: the free-space side is left out" >&2
fi
load_before=$(load_line before)
# shellcheck disable=SC2086
bench_rounds $sides
load_after=$(load_line after)

machine_line
printf '%s, %s\n' "$load_before" "$load_after"
printf 'file system: %s, %d MiB, one pass, median of %d runs\n' \
    "$(stat -f -c %T "$work")" "$SIZE_MB" "$RUNS"
printf '  wipewell whole drive (FAT32 image)       %8.1f MiB/s\n' "${seconds[whole]}"
printf '  dd bs=64k oflag=direct,dsync             %8.1f MiB/s\n' "${seconds[dd]}"
printf 'whole drive / write-through limit:        %6.1f%%\n' "$(calc "100 * ${seconds[whole]} / ${seconds[dd]}")"
if [ -n "${seconds[free]:-}" ]; then
    printf '  wipewell free space (ext4 image, loop)   %8.1f MiB/s\n' "${seconds[free]}"
    printf '  dd filling the same free space           %8.1f MiB/s\n' "${seconds[ddfree]}"
    printf 'free space / write-through limit:         %6.1f%%\n' "$(calc "100 * ${seconds[free]} / ${seconds[ddfree]}")"
fi
