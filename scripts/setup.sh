#!/usr/bin/env bash
# Installs what a build needs on Debian 12 when it is missing, then configures and builds into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake qtbase5-dev qttools5-dev qttools5-dev-tools libqt5svg5-dev
          libeigen3-dev libsimdjson-dev libdw-dev libx11-dev libxcb1-dev libxcb-keysyms1-dev fonts-noto-cjk
          fonts-roboto fonts-roboto-unhinted fonts-droid-fallback xvfb x11-apps)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build -j"$(nproc)"
