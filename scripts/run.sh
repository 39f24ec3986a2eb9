#!/usr/bin/env bash
# Sets up, builds and starts the program with the built-in virtual controller, in the workspace: the folder
# that holds the dashboard document (xc0.xml) and is also the virtual controller's project folder, so what the
# dashboard builds there is what the controller loads.
#   --kind zorva      (default) the program connects to the virtual controller's TCP service on 127.0.0.1:6666
#   --kind morlan     the program reaches the virtual controller through its in-process driver plug-in
#   --workspace DIR   the workspace (default: $VEXA_WORKSPACE, else ~/vexa-workspace); made and seeded from
#                     profiles/workspace on first use, never overwritten afterwards
# Other arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"

kind=zorva
workspace="${VEXA_WORKSPACE:-$HOME/vexa-workspace}"
args=()
while [ $# -gt 0 ]; do
    case "$1" in
        --kind) kind="${2:-}"; shift $(( $# > 1 ? 2 : 1 )) ;;
        --kind=*) kind="${1#--kind=}"; shift ;;
        --workspace) workspace="${2:-}"; shift $(( $# > 1 ? 2 : 1 )) ;;
        --workspace=*) workspace="${1#--workspace=}"; shift ;;
        *) args+=("$1"); shift ;;
    esac
done
[ -n "$workspace" ] || { echo "--workspace needs a folder" >&2; exit 2; }
case "$kind" in
    zorva|morlan) ;;
    *) echo "unknown controller kind '$kind': use --kind zorva or --kind morlan" >&2; exit 2 ;;
esac

./scripts/setup.sh --program
bin="$repo/build/bin"

# First run: the workspace is made from the sample. Later runs leave every file in it as the user left it;
# only the pictures the dashboard's style sheet loads from ./asset are brought up to date.
if [ ! -e "$workspace" ]; then
    mkdir -p "$workspace"
    cp -R "$repo/profiles/workspace/." "$workspace/"
    echo "workspace made from the sample: $workspace" >&2
fi
[ -d "$workspace" ] || { echo "the workspace $workspace is not a folder" >&2; exit 2; }
workspace="$(cd "$workspace" && pwd)"
if [ -d "$bin/asset" ]; then
    mkdir -p "$workspace/asset"
    cp -R "$bin/asset/." "$workspace/asset/"
fi

# The program loads its plug-ins by the paths in its profile ("./vexax"), relative to the folder it runs in;
# from the workspace it runs as vexaProgram-workspace, whose profile names them in build/bin.
profile_source=default
program=vexaProgram-workspace
[ "$kind" = morlan ] && { profile_source=morlan; program=vexaProgram-morlan-workspace; }
profile_json="$(mktemp)"
trap 'rm -f "$profile_json"' EXIT
sed "s#\"path\": \"\./#\"path\": \"$bin/#" "$repo/profiles/$profile_source.json" > "$profile_json"
"$bin/vexa-profile" encode "$profile_json" "$bin/$program.profile" >/dev/null
rm -f "$profile_json"
trap - EXIT
ln -f "$bin/vexaProgram" "$bin/$program" 2>/dev/null || cp -f "$bin/vexaProgram" "$bin/$program"
cd "$workspace"

# Without a display (a headless cell, a CI box) the program still runs: its developer terminal answers on TCP.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "no display: running headless; the developer terminal answers on 127.0.0.1:5059" >&2
    export QT_QPA_PLATFORM=offscreen
fi

if [ "$kind" = morlan ]; then
    exec "$bin/$program" ${args[@]+"${args[@]}"}
fi

# The virtual controller serves the controller protocol on 127.0.0.1:6666 while the program runs; a watcher
# stops it when the program (which takes over this shell's process id below) has ended.
if [ -x "$bin/vexa-vcontroller" ]; then
    ( "$bin/vexa-vcontroller" --port 6666 --project "$workspace" >/dev/null & controller=$!
      while kill -0 $$ 2>/dev/null; do sleep 1; done
      kill "$controller" 2>/dev/null || true ) &
fi
exec "$bin/$program" ${args[@]+"${args[@]}"}
