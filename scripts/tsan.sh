#!/usr/bin/env bash
# Builds test programs with ThreadSanitizer in build-tsan/ and runs their tests;
# by default the web link's (worker thread and mailbox), those of the link
# itself and those through the main controller (a slow service, a switch of
# database file).
#   scripts/tsan.sh                   web_link_tests and web_link_app_tests, -L web_link
#   scripts/tsan.sh TARGET LABEL      one test program, the tests of one label
# Qt is not built with ThreadSanitizer: reports that lie wholly inside Qt's own
# threads are left out by scripts/tsan-qt.supp. JOBS sets the number of build
# jobs (default 4).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-tsan"
jobs="${JOBS:-4}"
if [ $# -gt 0 ]; then
  targets=("$1")
  label="${2:-web_link}"
else
  targets=(web_link_tests web_link_app_tests)
  label=web_link
fi
"$root/scripts/setup.sh" --tests
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
fi
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"
cd "$build"
TSAN_OPTIONS="halt_on_error=1 suppressions=$root/scripts/tsan-qt.supp ${TSAN_OPTIONS:-}" \
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -L "$label"
