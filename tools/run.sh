#!/usr/bin/env bash
# Installs what is missing, builds quorrel in Release (in build-release/, apart from the test build)
# and runs it from the repository root with the given options. What it does before the program
# starts goes to standard error, so the program's own output can be piped or redirected.
# Usage: tools/run.sh [quorrel options...]
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh --quiet >&2

if [[ ! -f build-release/build.ninja ]]; then
  echo "run: configuring the Release build in build-release/" >&2
  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORREL_BENCH=OFF >build-release.log 2>&1 \
    || { cat build-release.log >&2; exit 1; }
fi

# The build's progress is shown only when there is something to build.
cmake --build build-release --target quorrel 2>&1 \
  | awk '/^ninja: no work to do|Re-checking globbed directories/ { next }
         !shown { print "run: building quorrel (Release)"; shown = 1 }
         { print; fflush() }' >&2

exec -a quorrel build-release/src/quorrel/quorrel "$@"
