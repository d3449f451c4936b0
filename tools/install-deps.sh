#!/usr/bin/env bash
# Installs the Debian 12 packages this project needs, only those that are missing.
# Idempotent: when everything is present it runs no apt command at all.
# Usage: tools/install-deps.sh [--with-optional] [EXTRA_PACKAGE...]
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
  fonts-dejavu-core                                # DejaVuSans.ttf
  clang libclang-rt-14-dev                         # fuzz targets (libFuzzer runtime)
  mold                                             # fast linker
)
OPTIONAL=(ccache xdotool)

want=("${REQUIRED[@]}")
if [[ "${1:-}" == "--with-optional" ]]; then want+=("${OPTIONAL[@]}"); shift; fi
want+=("$@")

# One dpkg-query call; only "install ok installed" counts.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${want[@]}" 2>/dev/null | awk '$4 == "installed" {print $1}' || true)
missing=()
for p in "${want[@]}"; do
  grep -qxF "$p" <<<"$installed" || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  echo "install-deps: all ${#want[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=
if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
APT_OPTS=(-o Acquire::Retries=3 -o DPkg::Lock::Timeout=300)
$SUDO apt-get "${APT_OPTS[@]}" update -qq
$SUDO apt-get "${APT_OPTS[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/tmp/install-deps.log 2>&1 \
  || { cat /tmp/install-deps.log >&2; exit 1; }
echo "install-deps: done"
