#!/usr/bin/env bash
# Installs what is missing, then builds and tests Quorvane twice:
#   sanitized  the test build: clang with AddressSanitizer and UndefinedBehaviorSanitizer; every
#              test in a process of its own (unit and GUI tests offscreen, OpenGL tests under
#              xvfb-run) and each fuzz target briefly over its corpus;
#   release    the build users run (scripts/run.sh: Release, the default compiler, no
#              sanitizers), with each test program run whole;
#   tsan       the test programs whose code starts threads of its own (those labelled threads in
#              the tests' CMake files: the import pipeline, parallel pixel loops and mosaics,
#              workers beside dialogs, media, playback and textures) built with ThreadSanitizer
#              and run whole;
#              it must report nothing of ours (what the libraries not built with it do among
#              themselves is left out in the test main; test_thread_reports proves that a race
#              in our own code is still reported).
# Both builds fail on any warning in our code. ccache, where installed, keeps rebuilds short.
#
#   bash scripts/test.sh              every stage
#   bash scripts/test.sh release      only the named stages (sanitized, release, tsan)
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
failed=()
passed_total=0
failed_total=0

# Compiler launchers for cmake: ccache when it is there. The base folder lets a clone in another
# folder (CI's) use what an earlier build cached.
launcher_flags=()
if command -v ccache >/dev/null 2>&1; then
  launcher_flags=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
fi

export QT_QPA_PLATFORM=offscreen TZ=UTC LC_ALL=C

install_dependencies() {
  bash scripts/install-deps.sh
}

# run_ctest <build folder> [ctest arguments]: runs the folder's tests under one X server (the
# OpenGL tests need it; everything else is offscreen) and adds up what passed and failed. A stage
# that finds no test fails: a lost label or an empty build would otherwise pass on nothing.
run_ctest() {
  local dir=$1
  shift
  local log="$dir/ctest-summary.log"
  local status=0
  (cd "$dir" && xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --output-on-failure --no-tests=error --parallel "$jobs" --timeout 900 "$@") 2>&1 | tee "$log" || status=$?
  # "100% tests passed, 0 tests failed out of 412"
  local line
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  if [ -n "$line" ]; then
    local failures total
    failures=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
    passed_total=$((passed_total + total - failures))
    failed_total=$((failed_total + failures))
  fi
  return "$status"
}

stage_sanitized() {
  cmake -S . -B build-test -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQUORVANE_TESTS=ON -DQUORVANE_SANITIZE=ON -DQUORVANE_WARNINGS_AS_ERRORS=ON \
    "${launcher_flags[@]}" || return
  cmake --build build-test --parallel "$jobs" || return
  run_ctest build-test
}

stage_release() {
  cmake -S . -B build-release -G Ninja \
    -DCMAKE_BUILD_TYPE=Release \
    -DQUORVANE_TESTS=ON -DQUORVANE_TESTS_PER_PROGRAM=ON -DQUORVANE_WARNINGS_AS_ERRORS=ON \
    "${launcher_flags[@]}" || return
  cmake --build build-release --parallel "$jobs" || return
  run_ctest build-release
}

# Only the programs labelled threads are built with ThreadSanitizer: the target threads_tests
# depends on each of them (tests/CMakeLists.txt), and ctest -L threads runs the same ones.
stage_tsan() {
  cmake -S . -B build-tsan -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQUORVANE_TESTS=ON -DQUORVANE_TSAN=ON -DQUORVANE_TESTS_PER_PROGRAM=ON -DQUORVANE_WARNINGS_AS_ERRORS=ON \
    "${launcher_flags[@]}" || return
  cmake --build build-tsan --parallel "$jobs" --target threads_tests || return
  run_ctest build-tsan -L threads
}

# run_stage <name>: runs one stage; a failed stage is noted and the next one still runs. (A stage
# runs as an if's condition, where set -e does not stop it: each step returns on failure itself.)
run_stage() {
  local name=$1
  local started=$SECONDS
  echo "=== stage $name"
  if ! "stage_$name"; then
    failed+=("$name")
  fi
  echo "=== stage $name: $((SECONDS - started)) s"
}

main() {
  local stages=("$@")
  [ ${#stages[@]} -gt 0 ] || stages=(sanitized release tsan)
  for name in "${stages[@]}"; do
    if ! declare -F "stage_$name" >/dev/null; then
      echo "no such stage: $name (stages: sanitized, release, tsan)" >&2
      exit 2
    fi
  done
  install_dependencies
  for name in "${stages[@]}"; do
    run_stage "$name"
  done
  if [ ${#failed[@]} -gt 0 ]; then
    echo "failed stages: ${failed[*]}"
  fi
  echo "tests: $passed_total passed, $failed_total failed"
  [ ${#failed[@]} -eq 0 ]
}

main "$@"
