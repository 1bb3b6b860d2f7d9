#!/usr/bin/env bash
# Names keyed per second now and at an earlier commit, one after the other in
# one run: builds keying_bench from this tree's bench source against the
# earlier commit's check library, then runs both, alternating.
#
#   bench/check/keying-baseline.sh BUILD_DIR COMMIT [RUNS]
set -euo pipefail
build=$(realpath "$1")
commit=$2
rounds=${3:-2}
root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
# Kept between runs (named for the commit), so a second run builds nothing.
base=/tmp/kontrola-keying-base-$commit
mkdir -p "$base"
git -C "$root" archive "$commit" | tar -x -C "$base"
cp "$root"/bench/check/*.cpp "$root"/bench/check/*.h "$root"/bench/check/CMakeLists.txt "$base"/bench/check/
cmake -S "$base" -B "$base/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKONTROLA_BUILD_APP=OFF \
    -DKONTROLA_BUILD_TESTS=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache > /dev/null
cmake --build "$base/build" --target keying_bench > /dev/null
cmake --build "$build" --target keying_bench > /dev/null
for round in $(seq 1 "$rounds"); do
    echo "== at $commit (baseline), round $round"
    "$base/build/bench/check/keying_bench"
    echo "== now, round $round"
    "$build/bench/check/keying_bench"
done
