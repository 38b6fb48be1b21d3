#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and run Quorvel, then builds it.
# Usage: scripts/setup.sh [--no-build]
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  nlohmann-json3-dev libssl-dev libcurl4-openssl-dev libsqlite3-dev
  libspdlog-dev libfmt-dev libcli11-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libicu-dev
  fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
  xvfb xauth xdotool openssl ca-certificates
  postgresql libpqxx-dev
  libsystemd-dev dbus dunst x11-apps netpbm
  python3  # the kill -9 test and the soak (scripts/qvplay.py)
  clang-14 libclang-rt-14-dev  # the fuzz targets: libFuzzer and the sanitizers (scripts/fuzz.sh)
)

scripts/apt_install.sh "${PACKAGES[@]}"

[ "${1:-}" = "--no-build" ] && exit 0

BUILD_DIR=${QV_BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${QV_BUILD_TYPE:-RelWithDebInfo}
cmake --build "$BUILD_DIR" -j "$(nproc)"
