#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UBSan in
# build-fuzz/ and runs each for a few seconds (first argument, default 5).
# Does nothing without clang. New inputs go to a temporary folder; a crash
# leaves its input in build-fuzz/ and fails the script.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-5}"
if ! command -v clang++ >/dev/null || ! command -v clang >/dev/null; then
  echo "fuzz: clang not found, skipped"
  exit 0
fi
build="${NIMBARA_FUZZ_BUILD_DIR:-$root/build-fuzz}"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DNIMBARA_FUZZ=ON \
    -DCMAKE_C_FLAGS="$sanitize -fsanitize=fuzzer-no-link" \
    -DCMAKE_CXX_FLAGS="$sanitize -fsanitize=fuzzer-no-link" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" "${launcher[@]}" >/dev/null
fi
# Each entry: target (path under fuzz/ in the build), seed folder, dictionary,
# longest input (default 4096).
fuzzers=()
for f in positional whole_body vm810 vm890; do
  fuzzers+=("devices/fuzz_${f}_records:fuzz/devices/seeds/$f:")
done
fuzzers+=("web/model/fuzz_web_records:tests/web/model/fixtures:fuzz/web/model/web_records.dict")
# A Paradox table with its memo file: a header and a block or two of each.
fuzzers+=("db/fuzz_paradox_table:fuzz/db/seeds::16384")
targets=()
for entry in "${fuzzers[@]}"; do targets+=("$(basename "${entry%%:*}")"); done
cmake --build "$build" --parallel 3 --target "${targets[@]}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for entry in "${fuzzers[@]}"; do
  IFS=: read -r target seeds dict max_len <<<"$entry"
  name="$(basename "$target")"
  # A hang or a huge allocation is a failure too, found within seconds.
  options=(-max_total_time="$seconds" -max_len="${max_len:-4096}" -timeout=10 -malloc_limit_mb=1024
           -print_final_stats=0)
  [ -n "$dict" ] && options+=(-dict="$root/$dict")
  mkdir -p "$work/$name"
  echo "fuzz: $name for ${seconds}s"
  (cd "$build" && "$build/fuzz/$target" "${options[@]}" "$work/$name" "$root/$seeds" \
     2>"$work/$name.log") || {
    tail -40 "$work/$name.log"
    echo "fuzz: $name failed; the input is in $build"
    exit 1
  }
  tail -1 "$work/$name.log"
done
