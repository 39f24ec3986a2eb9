#!/usr/bin/env bash
# Takes a picture of the dashboard as shipped: starts the program the way scripts/run.sh does, with a fresh
# copy of the sample workspace, on a virtual display, and writes the screen as a PNG.
#   scripts/screenshot.sh [OUT.png] [--language en|cn]   (default docs/dashboard.png, English)
# Needs Xvfb, xwd and ImageMagick's convert (Debian: xvfb x11-apps imagemagick).
set -euo pipefail
cd "$(dirname "$0")/.."
out=docs/dashboard.png
language=en
while [ $# -gt 0 ]; do
    case "$1" in
        --language) language="${2:-en}"; shift $(( $# > 1 ? 2 : 1 )) ;;
        *) out="$1"; shift ;;
    esac
done
for tool in Xvfb xwd convert; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: apt-get install xvfb x11-apps imagemagick" >&2; exit 2; }
done

work="$(mktemp -d)"
display=:$(( 90 + RANDOM % 9 ))
cleanup() {
    [ -n "${program_pid:-}" ] && kill "$program_pid" 2>/dev/null || true
    pkill -f "vexa-vcontroller.*$work" 2>/dev/null || true
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x800x24 >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1
# The sample workspace, with the window's language set in its configuration as an operator would set it
# (the program runs in the workspace and reads config.ini there).
mkdir -p "$work/workspace"
cp -R profiles/workspace/. "$work/workspace/"
printf '[common]\nlanguage=%s\n' "$language" > "$work/workspace/config.ini"
DISPLAY="$display" ./scripts/run.sh --workspace "$work/workspace" >"$work/run.log" 2>&1 &
program_pid=$!
# The window is up and connected once the log says the document is loaded; then it settles for a moment.
for _ in $(seq 1 600); do
    grep -q "load file" "$work/run.log" 2>/dev/null && break
    sleep 0.5
done
grep -q "load file" "$work/run.log" || { echo "the program did not come up; its log:" >&2; cat "$work/run.log" >&2; exit 1; }
sleep 4
mkdir -p "$(dirname "$out")"
DISPLAY="$display" xwd -root -silent | convert xwd:- "$out"
echo "$out"
