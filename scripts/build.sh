#!/usr/bin/env bash
# Configures and builds into build/ (shared by run.sh and test.sh):
#   build.sh            the program and its manual (scripts/run.sh)
#   build.sh --tests    everything, the tests and the benchmarks too
# A build folder configured without the tests gains them with --tests; one
# with the tests keeps them, and without --tests only the program is built.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/rights.sh"
build="${NIMBARA_BUILD_DIR:-$root/build}"
tests=OFF
[ "${1:-}" = --tests ] && tests=ON
# A build folder left by a start as root cannot be written to by the user.
if [ -e "$build" ] && [ ! -w "$build" ]; then
  echo "build: $build belongs to $(stat -c %U "$build"); remove it first:  sudo rm -rf $(printf '%q' "$build")" >&2
  exit 1
fi
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${NIMBARA_BUILD_TYPE:-RelWithDebInfo}" \
    -DNIMBARA_TESTS="$tests" "${launcher[@]}"
elif [ "$tests" = ON ] && grep -q '^NIMBARA_TESTS:BOOL=OFF$' "$build/CMakeCache.txt"; then
  cmake -S "$root" -B "$build" -DNIMBARA_TESTS=ON
fi
if [ "$tests" = ON ]; then
  cmake --build "$build" --parallel "$(nproc)"
else
  cmake --build "$build" --parallel "$(nproc)" --target nimbara manual
fi
