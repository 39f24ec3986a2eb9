#!/usr/bin/env bash
# Installs what a build needs on Debian 12 when it is missing, then configures and builds into build/.
#   setup.sh              everything: the program, its plug-ins, the tests and the benchmarks
#   setup.sh --program    only what the program needs to run (the run command), quietly: one line per
#                         stage, the build's output only when it fails
# Other arguments go to cmake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

program_only=false
configure_args=()
for arg in "$@"; do
    case "$arg" in
        --program) program_only=true ;;
        *) configure_args+=("$arg") ;;
    esac
done

# qtbase5-private-dev: the tree's nodes keep their QObject private part in the node pool.
packages=(build-essential cmake qtbase5-dev qtbase5-private-dev qttools5-dev qttools5-dev-tools
          libqt5svg5-dev libeigen3-dev libsimdjson-dev libdw-dev libx11-dev libxcb1-dev libxcb-keysyms1-dev zlib1g-dev
          libfontconfig-dev fonts-noto-cjk fonts-roboto fonts-roboto-unhinted fonts-droid-fallback xvfb x11-apps)
# One query for all of them: the run command passes here every time.
missing=()
installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null | grep ' install ok installed' | cut -d' ' -f1 || true)"
for p in "${packages[@]}"; do
    grep -qx "$p" <<< "$installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi

if ! $program_only; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo ${configure_args[@]+"${configure_args[@]}"} >/dev/null
    cmake --build build -j"$(nproc)"
    exit 0
fi

# Nothing in the tree changed since the last program build: nothing to check (make's own pass over every
# target takes seconds).
stamp=build/.vexa_program.stamp
if [ -f "$stamp" ] && [ -z "$(find . \( -path ./build -o -path './build-*' -o -path ./.git \) -prune -o \
        -newer "$stamp" -type f -print -quit)" ]; then
    exit 0
fi

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
# A configured tree reconfigures itself when a CMake file changed; only a new tree needs the step.
if [ ! -f build/CMakeCache.txt ] || [ ${#configure_args[@]} -gt 0 ]; then
    echo "configuring build/" >&2
    if ! cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo ${configure_args[@]+"${configure_args[@]}"} >"$log" 2>&1; then
        cat "$log" >&2
        exit 1
    fi
fi
echo "building the program" >&2
# Stamped as of the build's start: a file changed while it runs is built next time.
touch "$stamp.new"
if ! cmake --build build -j"$(nproc)" --target vexa_program >"$log" 2>&1; then
    cat "$log" >&2
    echo "the build failed" >&2
    exit 1
fi
mv "$stamp.new" "$stamp"
