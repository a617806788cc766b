#!/usr/bin/env bash
# Installs what is missing, builds the test build (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test: unit and GUI tests offscreen, OpenGL tests
# under xvfb-run, and each fuzz target briefly over its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build-test -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQUORVANE_TESTS=ON -DQUORVANE_SANITIZE=ON
cmake --build build-test --parallel "$jobs"

export QT_QPA_PLATFORM=offscreen TZ=UTC LC_ALL=C
cd build-test
# One X server for the whole run serves the OpenGL tests; everything else is offscreen.
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --output-on-failure --parallel "$jobs" --timeout 600
