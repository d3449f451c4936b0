#!/usr/bin/env bash
# Installs what is missing, checks formatting, builds the project (Debug, ASan+UBSan) in build/,
# replays the fuzz targets' seed inputs when clang is installed (tools/fuzz.sh --seeds, in build-fuzz/)
# and runs every test under one X display. The exit status is ctest's, or the seed replay's when only
# that failed.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
tools/format.sh --check
tools/check-rooms.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORREL_SANITIZE=ON -DQUORREL_WERROR=ON
cmake --build build

# Every crash the fuzzers ever found is a seed input, so a fixed one stays fixed.
fuzz_status=0
if command -v clang++ >/dev/null 2>&1; then
  tools/fuzz.sh --seeds || fuzz_status=$?
else
  echo "fuzz: clang++ not found, seed replay skipped"
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_stack_use_after_return=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
status=0
tools/run-with-display.sh ctest --test-dir build --output-on-failure -j"$(nproc)" || status=$?
if ((status == 0 && fuzz_status != 0)); then
  echo "fuzz: the seed replay failed (see above)"
  status=$fuzz_status
fi
exit "$status"
