#!/usr/bin/env bash
# Builds one test program with ThreadSanitizer in build-tsan/ and runs its tests;
# by default the web link's (worker thread and mailbox).
#   scripts/tsan.sh [target] [ctest label]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-tsan"
target="${1:-web_link_tests}"
label="${2:-web_link}"
"$root/scripts/setup.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
fi
cmake --build "$build" --parallel 4 --target "$target"
cd "$build"
TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" ctest --output-on-failure -L "$label"
