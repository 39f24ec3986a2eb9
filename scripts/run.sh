#!/usr/bin/env bash
# Sets up, builds and starts the program with the built-in virtual controller.
#   --kind zorva   (default) the program connects to the virtual controller's TCP service on 127.0.0.1:6666
#   --kind morlan  the program reaches the virtual controller through its in-process driver plug-in
# Other arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

kind=zorva
args=()
while [ $# -gt 0 ]; do
    case "$1" in
        --kind) kind="${2:-}"; shift $(( $# > 1 ? 2 : 1 )) ;;
        --kind=*) kind="${1#--kind=}"; shift ;;
        *) args+=("$1"); shift ;;
    esac
done
case "$kind" in
    zorva|morlan) ;;
    *) echo "unknown controller kind '$kind': use --kind zorva or --kind morlan" >&2; exit 2 ;;
esac

./scripts/setup.sh
cd build/bin

# Without a display (a headless cell, a CI box) the program still runs: its developer terminal answers on TCP.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "no display: running headless; the developer terminal answers on 127.0.0.1:5059" >&2
    export QT_QPA_PLATFORM=offscreen
fi

if [ "$kind" = morlan ]; then
    # The program reads the profile named after itself: this name selects vexaProgram-morlan.profile.
    ln -f vexaProgram vexaProgram-morlan 2>/dev/null || cp -f vexaProgram vexaProgram-morlan
    exec ./vexaProgram-morlan ${args[@]+"${args[@]}"}
fi

# The virtual controller serves the controller protocol on 127.0.0.1:6666 while the program runs; a watcher
# stops it when the program (which takes over this shell's process id below) has ended.
if [ -x ./vexa-vcontroller ]; then
    ( ./vexa-vcontroller --port 6666 & controller=$!
      while kill -0 $$ 2>/dev/null; do sleep 1; done
      kill "$controller" 2>/dev/null || true ) &
fi
exec ./vexaProgram ${args[@]+"${args[@]}"}
