#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need; skips what is there.
# Usage: scripts/install-deps.sh [bench|content]   (bench: also hyperfine and Xvfb, for bench/run.sh,
# and stb's resize, a baseline of the texture scaling bench; content: the tools of
# tools/make_content.sh, which only regenerating content needs)
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libsqlite3-dev libcurl4-openssl-dev libpugixml-dev nlohmann-json3-dev libutf8proc-dev
  libpng-dev libgtest-dev libgmock-dev libbenchmark-dev
  python3 clang-format
)
if [ "${1:-}" = "bench" ]; then
  packages+=(hyperfine xvfb libstb-dev)
fi
if [ "${1:-}" = "content" ]; then
  packages+=(npm librsvg2-bin imagemagick pngquant fonts-quicksand)
fi
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
