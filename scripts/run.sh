#!/usr/bin/env bash
# Sets up, builds and starts the program with the built-in virtual controller.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
if [ ! -x build/bin/vexaProgram ]; then
    echo "Built build/ (libraries and tests). The program vexaProgram is not part of this tree yet."
    exit 0
fi
cd build/bin
exec ./vexaProgram "$@"
