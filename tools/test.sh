#!/usr/bin/env bash
# Installs what is missing, checks formatting, builds the project (Debug, ASan+UBSan) in build/ and
# runs every test under one X display. The exit status is ctest's.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
tools/format.sh --check

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORREL_SANITIZE=ON -DQUORREL_WERROR=ON
cmake --build build

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_stack_use_after_return=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
exec tools/run-with-display.sh ctest --test-dir build --output-on-failure -j"$(nproc)"
