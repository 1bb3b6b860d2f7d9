#!/usr/bin/env bash
# Builds the Paradox reader's libFuzzer target with clang and runs it over the
# real sample tables for a while (default 30 seconds; the first argument
# changes it). Any crash, sanitizer report or hang fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
build=${KONTROLA_FUZZ_BUILD:-build-fuzz}
samples=${KONTROLA_SHARED_DIR:-$PWD/../shared}/paradox-samples

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKONTROLA_BUILD_FUZZ=ON -DKONTROLA_BUILD_APP=OFF -DKONTROLA_BUILD_TESTS=OFF > /dev/null
cmake --build "$build" --target paradox_fuzzer -j"$(nproc)"

# The corpus grows in a folder of the build; the samples are only read.
corpus="$build/fuzz-corpus"
mkdir -p "$corpus"
"$build/fuzz/paradox/paradox_fuzzer" "$corpus" "$samples" \
  -seed=1 -max_len=40000 -timeout=10 -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$build/" 2>&1 | tail -n 15
echo "fuzzing the Paradox reader: ${seconds} s without a finding"
