#!/usr/bin/env bash
# Builds the database tests with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-asan/ and runs them: records freed under a pointer that was handed
# out (change events, reloads) show up here as errors.
#   scripts/asan.sh [target] [ctest label]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-asan"
target="${1:-db_tests}"
label="${2:-db}"
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
"$root/scripts/setup.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
fi
cmake --build "$build" --parallel 4 --target "$target"
cd "$build"
ASAN_OPTIONS="halt_on_error=1:detect_leaks=1 ${ASAN_OPTIONS:-}" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1 ${UBSAN_OPTIONS:-}" \
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -L "$label"
