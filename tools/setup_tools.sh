#!/usr/bin/env bash
# Installs the Debian packages the asset tools need (the game itself only uses their committed output).
set -euo pipefail
PACKAGES=(python3 python3-pil python3-numpy vorbis-tools fonts-noto-core fonts-noto-color-emoji)
"$(dirname "$0")/../scripts/apt_install.sh" "${PACKAGES[@]}"
