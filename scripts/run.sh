#!/usr/bin/env bash
# Installs what is missing, builds Quorvane in Release and starts it.
# On a machine without a display it starts the program under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
launcher_flags=()
if command -v ccache >/dev/null 2>&1; then
  launcher_flags=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=OFF "${launcher_flags[@]}"
cmake --build build --parallel

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/quorvane "$@"
else
  exec xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/quorvane "$@"
fi
