#!/usr/bin/env bash
# Installs every Debian package Quorvane needs to build, run and test.
# Safe to run again: it installs only what is missing. Runs as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ccache
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-multimedia-dev
  qt6-image-formats-plugins qt6-qpa-plugins libgl-dev libegl-dev libxcb1-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libassimp-dev libjpeg62-turbo-dev libgif-dev libpng-dev libtiff-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libvips-tools imagemagick ffmpeg
  xvfb xauth fonts-liberation2 locales
  python3
  desktop-file-utils xdg-utils shared-mime-info
  poppler-utils
  # Driving the real programs by hand under Xvfb: keys, clicks and window screenshots.
  xdotool x11-apps
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Outside tools the benchmarks only compare against, side by side: a benchmark skips its
# column when one is missing, so a failed install here does not stop the build.
optional=(metapixel)
for p in "${optional[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$p" ||
      echo "Optional benchmark package $p was not installed; its benchmark column is skipped."
  fi
done

# A locale with a decimal comma: the tests check that files and dumps never take it up.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
# A locale whose letters fold their own way (tolower('I') is not 'i'): the tests check that
# names compare without case the same whatever the user's locale.
if ! locale -a 2>/dev/null | grep -qi '^tr_TR\.utf-\?8$'; then
  "${sudo_cmd[@]}" localedef -i tr_TR -f UTF-8 tr_TR.UTF-8
fi
