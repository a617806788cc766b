#!/bin/sh
# ReplayCheck.sh PROBE SCRATCH: the replay of a fuzz target without libFuzzer (ReplayMain.cpp)
# passes only when it replayed inputs: a missing or empty corpus fails it.
probe=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/empty" "$scratch/nested/deeper" "$scratch/only-folders/sub"
printf 'abc' >"$scratch/nested/one"
printf 'defg' >"$scratch/nested/deeper/two"
failures=0

# expect NAME STATUS TEXT ARGS...: the probe run on ARGS ends with STATUS and prints TEXT.
expect() {
  name=$1 status=$2 text=$3
  shift 3
  output=$("$probe" "$@" 2>&1)
  got=$?
  if [ "$got" -ne "$status" ] || ! printf '%s\n' "$output" | grep -qF "$text"; then
    echo "FAILED: $name: status $got (expected $status), output:"
    printf '%s\n' "$output"
    failures=$((failures + 1))
  fi
}

expect "a missing folder" 1 "no such corpus: $scratch/missing" "$scratch/missing"
expect "a missing folder beside a full one" 1 "no such corpus" "$scratch/nested" "$scratch/missing"
expect "an empty folder" 1 "the corpus holds no input" "$scratch/empty"
expect "folders without files" 1 "the corpus holds no input" "$scratch/only-folders"
expect "no corpus at all" 1 "usage:"
expect "files in nested folders" 0 "replayed 2 inputs" "$scratch/nested"
expect "a file given by name" 0 "replayed 1 inputs" "$scratch/nested/one"
expect "an empty folder beside a full one" 0 "replayed 2 inputs" "$scratch/empty" "$scratch/nested"
rm -rf "$scratch"
[ "$failures" -eq 0 ]
