#!/usr/bin/env bash
# Builds tests with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/ and runs them: records freed under a pointer that was handed out
# (change events, reloads, another program deleting what a long job holds)
# show up here as errors.
#   scripts/asan.sh                   the database tests (-L db, the copy between
#                                     files among them) and the web member import
#   scripts/asan.sh gui               the windows' tests: the test programs of the
#                                     labels app, browser, analysis, reports and
#                                     measure, offscreen (those under Xvfb, named
#                                     *Xvfb*, are left out); leaks are reported
#                                     but those of the font library's own
#                                     configuration (scripts/lsan-qt.supp)
#   scripts/asan.sh TARGET LABEL      one test program, the tests of one label
# JOBS sets the number of build and test jobs (default 4).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-asan"
jobs="${JOBS:-4}"
lsan=""
if [ "${1:-}" = gui ]; then
  targets=(app_tests app_import_tests app_manual_tests browser_tests analysis_tests analysis_view_tests
           reports_tests measure_tests measure_dialog_tests)
  selections=("-L ^(app|browser|analysis|reports|measure)$ -E Xvfb")
  lsan="suppressions=$root/scripts/lsan-qt.supp"
elif [ $# -gt 0 ]; then
  targets=("$1")
  selections=("-L ${2:-db}")
else
  targets=(db_tests db_import_tests web_link_tests)
  selections=("-L db" "-R ^LinkTest\.")
fi
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
"$root/scripts/setup.sh" --tests
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
fi
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"
cd "$build"
for selection in "${selections[@]}"; do
  # shellcheck disable=SC2086  # a selection is an option and its value
  ASAN_OPTIONS="halt_on_error=1:detect_leaks=1 ${ASAN_OPTIONS:-}" \
  LSAN_OPTIONS="$lsan ${LSAN_OPTIONS:-}" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1 ${UBSAN_OPTIONS:-}" \
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" $selection
done
