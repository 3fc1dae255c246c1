#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short time. A finding fails
# the run: its input is kept in build-fuzz/findings/<target>/ and printed in base64 here, to
# go into fuzz/corpus/<name>/ with its fix, from where every test run replays it.
# Usage: scripts/fuzz.sh [seconds-per-target]
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQORVANT_BUILD_FUZZ=ON -DQORVANT_BUILD_TESTS=OFF -DQORVANT_BUILD_BENCH=OFF \
    -DQORVANT_BUILD_GUI=OFF >/dev/null
# fuzz/CMakeLists.txt writes one file per target: the folders of its seeds, one a line.
shopt -s nullglob
targets=()
for list in build-fuzz/fuzz-targets/fuzz-*; do
    targets+=("$(basename "$list")")
done
if [ ${#targets[@]} -eq 0 ]; then
    echo "no fuzz targets configured in build-fuzz/" >&2
    exit 1
fi
cmake --build build-fuzz -j2 --target "${targets[@]}"

failed=()
for name in "${targets[@]}"; do
    corpus="build-fuzz/corpus/$name"
    findings="build-fuzz/findings/$name"
    rm -rf "$findings"
    mkdir -p "$corpus" "$findings"
    mapfile -t seeds <"build-fuzz/fuzz-targets/$name"
    echo "fuzzing $name for ${secs}s"
    if "build-fuzz/bin/$name" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" 2>"build-fuzz/$name.log"; then
        tail -n 1 "build-fuzz/$name.log"
    else
        tail -n 40 "build-fuzz/$name.log"
        for input in "$findings"/*; do
            echo "FINDING of $name: $input, in base64:"
            base64 "$input"
        done
        failed+=("$name")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "FUZZING FOUND A PROBLEM in ${failed[*]}: the log and the input are above," \
        "the files in build-fuzz/findings/. Keep the input in fuzz/corpus/ with the fix." >&2
    exit 1
fi
