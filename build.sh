#!/usr/bin/env bash
# The two commands of the README:
#   ./build.sh run    builds the programs and tools of the suite (the release build users run,
#                     in build/main; no tests) and runs the main job on a machine root of its own
#   ./build.sh test   builds everything with sanitizers (clang) and runs every test
#                     (QV_WERROR=ON makes compiler warnings errors, as CI does)
# and the step that `run` and CI (.ci/release) share:
#   ./build.sh build  builds what `run` builds, without running the main job
set -euo pipefail
cd "$(dirname "$0")"
top=$(pwd)

need_packages() {
    local missing=()
    for p in $(grep -v '^#' .ci/packages); do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing missing packages: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" = 0 ] || sudo="sudo"
        $sudo apt-get update -q
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi
}

jobs=$(nproc 2>/dev/null || echo 2)

# The release build: the programs and libraries the setup tool installs, the setup tool and the
# scheduler service (the target `programs`).
build_main() {
    need_packages
    cmake -S . -B build/main -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQV_WERROR="${QV_WERROR:-OFF}"
    cmake --build build/main -j "$jobs" --target programs
}

case "${1:-}" in
run)
    build_main
    exec "$top/build/main/tools/quorvane-main" "${@:2}"
    ;;
build)
    build_main
    ;;
test)
    need_packages
    # clang builds the checked tree about a third faster than g++ and is the compiler of the
    # naming check and the fuzz targets too; the release build stays with the system's compiler.
    cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQV_WERROR="${QV_WERROR:-OFF}"
    cmake --build build/test -j "$jobs"
    cd build/test
    # The tests choose their display themselves: a desktop of the developer's is never used.
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0} \
    UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    QUORVANE_DISPLAY=console \
        ctest --output-on-failure -j "$jobs" --timeout 600
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
