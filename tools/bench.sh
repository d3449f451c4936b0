#!/usr/bin/env bash
# Builds the benchmarks in Release (in build-bench/) and runs them; with arguments, only the named
# benchmark programs (e.g. tools/bench.sh bench_settle). Each runs under tools/run-with-display.sh, which
# reuses a live DISPLAY or starts a private Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh >&2
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORREL_BENCH=ON >/dev/null
cmake --build build-bench
if (($#)); then names=("$@"); else mapfile -t names < <(cd bench && ls bench_*.cpp | sed 's/\.cpp$//'); fi
for name in "${names[@]}"; do
  echo "== $name"
  # The GL benchmarks need a display; the others run as they are.
  tools/run-with-display.sh "build-bench/bench/$name"
done
