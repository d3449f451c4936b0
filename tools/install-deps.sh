#!/usr/bin/env bash
# Installs the Debian 12 packages this project needs, only those that are missing, and generates the
# decimal-comma locale the tests switch to.
# Idempotent: when everything is present it runs no apt command at all.
# Usage: tools/install-deps.sh [--quiet] [--with-optional] [EXTRA_PACKAGE...]
#   --quiet  say nothing when there is nothing to do
set -euo pipefail

REQUIRED=(
  g++ cmake ninja-build pkg-config                 # toolchain
  liblua5.1-0-dev                                  # Lua 5.1 C API (pkg-config lua5.1)
  libglfw3-dev                                     # GLFW 3.3.8 (find_package(glfw3))
  libfreetype-dev                                  # FreeType 2.12
  libstb-dev                                       # stb headers in /usr/include/stb + libstb
  libimgui-dev                                     # Dear ImGui 1.86 with GLFW/OpenGL3 back ends
  python3-glad                                     # glad 2 generator with bundled gl.xml
  libgl-dev libgl1-mesa-dri libglx-mesa0           # GL headers, Mesa llvmpipe
  libgtest-dev libgmock-dev libbenchmark-dev       # GoogleTest, Google Benchmark
  xvfb xauth x11-utils                             # virtual X server for window tests, xdpyinfo
  xdotool x11-apps                                 # the end-to-end test: real X input events, xwd
  fonts-dejavu-core                                # DejaVuSans.ttf
  clang libclang-rt-14-dev                         # fuzz targets (libFuzzer runtime)
  clang-format                                     # tools/format.sh, which tools/test.sh runs
  locales                                          # locale-gen, for the locale below
  mold                                             # fast linker
  iverilog yosys                                   # Icarus Verilog 11, Yosys 0.23: check exported Verilog
)
OPTIONAL=(ccache)

# A locale whose decimal separator is a comma: the tests check that numbers are read and written
# the same under it.
TEST_LOCALE=de_DE.UTF-8
TEST_LOCALE_LISTED=de_DE.utf8 # its spelling in `locale -a`

quiet=0
want=("${REQUIRED[@]}")
while (($#)); do
  case "$1" in
    --quiet) quiet=1 ;;
    --with-optional) want+=("${OPTIONAL[@]}") ;;
    *) want+=("$1") ;;
  esac
  shift
done

say() { echo "install-deps: $*"; }

SUDO=
if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
LOG=$(mktemp -t install-deps.XXXXXX)
trap 'rm -f "$LOG"' EXIT

# One dpkg-query call; only "install ok installed" counts.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${want[@]}" 2>/dev/null | awk '$4 == "installed" {print $1}' || true)
missing=()
for p in "${want[@]}"; do
  grep -qxF "$p" <<<"$installed" || missing+=("$p")
done

if ((${#missing[@]} != 0)); then
  say "installing ${#missing[@]} missing Debian packages (a minute or so on a new machine): ${missing[*]}"
  APT_OPTS=(-o Acquire::Retries=3 -o DPkg::Lock::Timeout=300)
  $SUDO apt-get "${APT_OPTS[@]}" update -qq
  $SUDO apt-get "${APT_OPTS[@]}" install -y -qq --no-install-recommends "${missing[@]}" >"$LOG" 2>&1 \
    || { cat "$LOG" >&2; exit 1; }
fi

generated=0
if ! locale -a 2>/dev/null | grep -qxF "$TEST_LOCALE_LISTED"; then
  say "generating the locale $TEST_LOCALE"
  # Enabled in /etc/locale.gen, so a later locale-gen (run by package updates) keeps it.
  if grep -qx "# *$TEST_LOCALE UTF-8" /etc/locale.gen; then
    $SUDO sed -i "s/^# *\($TEST_LOCALE UTF-8\)\$/\1/" /etc/locale.gen
  elif ! grep -qx "$TEST_LOCALE UTF-8" /etc/locale.gen; then
    echo "$TEST_LOCALE UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen >"$LOG" 2>&1 || { cat "$LOG" >&2; exit 1; }
  generated=1
fi

if ((${#missing[@]} != 0 || generated)); then
  say "done"
elif ((!quiet)); then
  say "all ${#want[@]} packages present, locale $TEST_LOCALE generated"
fi
