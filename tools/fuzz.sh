#!/usr/bin/env bash
# Builds libFuzzer targets of fuzz/ in build-fuzz/ (clang, AddressSanitizer, UndefinedBehaviorSanitizer,
# coverage) and runs one of them. The build is niced and runs QUORREL_FUZZ_JOBS (default 3) jobs at once.
#
#   tools/fuzz.sh TARGET SECONDS [LIBFUZZER_OPTION...]
#       Builds and fuzzes TARGET (json, netlist, signals, headless, catalog, image, png, stylesheet, iconshape,
#       skin_sprite_set, skin_style_sheet, lua_imgui, lua_context, document, dock_layout, clipboard, import or console)
#       for SECONDS on one core, starting from its seeds in fuzz/corpus/TARGET/. New inputs go to
#       build-fuzz/corpus/TARGET/ (scratch, kept between runs, never committed); a crash, leak, timeout
#       (1 s; 5 s for lua_context, 10 s for image, clipboard, skin_style_sheet and console, 60 s for document)
#       or memory overrun (2 GiB; 1 GiB for image) is written to build-fuzz/findings/TARGET/ and ends the run
#       with a non-zero status. Copy a fixed crash's input into fuzz/corpus/TARGET/ so that it stays fixed.
#   tools/fuzz.sh --seeds
#       Runs every target once over each of its seed files: the regression run of tools/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

TARGETS=(json netlist signals headless catalog image png stylesheet iconshape skin_sprite_set skin_style_sheet
  lua_imgui lua_context document dock_layout clipboard import console)
BUILD=build-fuzz

usage() {
  echo "usage: tools/fuzz.sh TARGET SECONDS [LIBFUZZER_OPTION...] | tools/fuzz.sh --seeds" >&2
  echo "targets: ${TARGETS[*]}" >&2
  exit 2
}

# build [TARGET...]: the given fuzz targets, or all of them.
build() {
  command -v clang++ >/dev/null 2>&1 || { echo "fuzz: clang++ is not installed" >&2; exit 1; }
  # -O1 keeps the build short and the runs fast; the libraries get the same flags as the targets, and
  # only they and the targets are built.
  CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
    -DQUORREL_FUZZ=ON -DQUORREL_SANITIZE=OFF -DQUORREL_WERROR=ON -DQUORREL_BENCH=OFF >/dev/null
  local targets=(fuzz_targets)
  (($# > 0)) && targets=("$@")
  nice -n 5 cmake --build "$BUILD" --target "${targets[@]}" -- -j"${QUORREL_FUZZ_JOBS:-3}"
}

# Sanitizer settings for every run: stop at the first report, with a stack trace.
export ASAN_OPTIONS=${FUZZ_ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:strict_string_checks=1}
export UBSAN_OPTIONS=${FUZZ_UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

if [[ "${1:-}" == "--seeds" ]]; then
  (($# == 1)) || usage
  build
  failed=0
  for t in "${TARGETS[@]}"; do
    mapfile -t seeds < <(find "fuzz/corpus/$t" -type f | sort)
    log=$BUILD/seeds-$t.log
    if "$BUILD/fuzz/fuzz_$t" -timeout=10 -rss_limit_mb=2048 "${seeds[@]}" >"$log" 2>&1; then
      echo "fuzz: $t: ${#seeds[@]} seed inputs passed"
    else
      echo "fuzz: $t: FAILED on its seed inputs (log: $log)"
      tail -n 40 "$log"
      failed=1
    fi
  done
  exit $failed
fi

(($# >= 2)) || usage
target=$1
seconds=$2
shift 2
[[ " ${TARGETS[*]} " == *" $target "* ]] || usage
[[ $seconds =~ ^[0-9]+$ ]] || usage
build "fuzz_$target"
mkdir -p "$BUILD/corpus/$target" "$BUILD/findings/$target"
dict=()
[[ -f fuzz/$target.dict ]] && dict=(-dict="fuzz/$target.dict")
limits=(-timeout=1 -rss_limit_mb=2048)
# Any picture of up to 4096 x 4096 pixels is decoded whatever its file's size, which takes seconds
# with the sanitizers; memory is what must stay bounded.
[[ $target == image ]] && limits=(-timeout=10 -rss_limit_mb=1024)
# Numbers far apart (elements, levels, definitions) are made dense at load, but a file of a few
# kilobytes may still ask for some four million slots across its many lists, each number within its own
# list's bound: loaded three times, they take the sanitizers ten seconds and more on a busy machine.
[[ $target == document ]] && limits=(-timeout=60 -rss_limit_mb=2048)
# A paste of a few kilobytes can add thousands of elements, each checked, added and saved again under
# the sanitizers; on a busy machine that passes a second now and then.
[[ $target == clipboard ]] && limits=(-timeout=10 -rss_limit_mb=2048)
# An input may spend its whole script deadline (0.25 s), and its 300 operations each compile and run a
# chunk, about 1.5 ms under the sanitizers and twice that on a busy machine.
[[ $target == lua_context ]] && limits=(-timeout=5 -rss_limit_mb=2048)
# One input draws every key's box and shadows in seven states, each up to the cache's largest size.
[[ $target == skin_style_sheet ]] && limits=(-timeout=10 -rss_limit_mb=2048)
# Each input builds an editor with the traced sample under the sanitizers, and a looping fixture script
# costs its whole deadline per line.
[[ $target == console ]] && limits=(-timeout=10 -rss_limit_mb=2048)
exec "$BUILD/fuzz/fuzz_$target" -max_total_time="$seconds" "${limits[@]}" \
  -print_final_stats=1 -artifact_prefix="$BUILD/findings/$target/" "${dict[@]}" "$@" \
  "$BUILD/corpus/$target" "fuzz/corpus/$target"
