#!/usr/bin/env bash
# Builds the benchmarks in Release (in build-bench/) and runs them; with arguments, only the named
# benchmark programs (e.g. tools/bench.sh bench_settle).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh >&2
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORREL_BENCH=ON >/dev/null
cmake --build build-bench
if (($#)); then names=("$@"); else mapfile -t names < <(cd bench && ls bench_*.cpp | sed 's/\.cpp$//'); fi
for name in "${names[@]}"; do
  echo "== $name"
  "build-bench/bench/$name"
done
