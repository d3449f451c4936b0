#!/usr/bin/env bash
# Installs what is missing, builds quorrel in Release (in build-release/, apart from the test build)
# and runs it from the repository root with the given options.
# Usage: tools/run.sh [quorrel options...]
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh >/dev/null
{
  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORREL_BENCH=OFF
  cmake --build build-release --target quorrel
} >build-release.log 2>&1 || { cat build-release.log >&2; exit 1; }
exec -a quorrel build-release/src/quorrel/quorrel "$@"
