#!/usr/bin/env bash
# Takes the manual's pictures of the real windows under a virtual X server,
# keeps small copies of the ones the manual names in
# src/resources/manual/pictures (committed, so every build's manual has them)
# and builds the manual again: scripts/manual-pictures.sh
# Run it whenever the windows change.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${NIMBARA_BUILD_DIR:-$root/build}"
out="$build/manual-pictures"
kept="$root/src/resources/manual/pictures"
# The pictures come from the windows' tests: a build with the tests.
if [ ! -f "$build/CMakeCache.txt" ] || grep -q '^NIMBARA_TESTS:BOOL=OFF$' "$build/CMakeCache.txt"; then
  "$root/scripts/build.sh" --tests
fi
cmake --build "$build" --parallel "$(nproc)" \
  --target browser_xvfb_tests measure_xvfb_tests analysis_xvfb_tests nimbara_manual
mkdir -p "$out" "$kept"
shoot() {  # <test program> <gtest filter>
  NIMBARA_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$1" --gtest_filter="$2" >/dev/null
}
shoot "$build/tests/browser/browser_xvfb_tests" \
  '*ARealMouseDrag*:*SettingsDialogShowsEveryPage*:*BasketAndTheSearch*'
shoot "$build/tests/measure/measure_xvfb_tests" 'MeasurePictures.*'
shoot "$build/tests/analysis/analysis_xvfb_tests" \
  'AnalysisXvfbTest.*:HistoryXvfbTest.*:ComparisonXvfbTest.ComparisonOfFourTests*:ComparisonXvfbTest.GroupHistory*'
# Small copies of the pictures the manual names: sharp enough on an A4 page
# and small enough to keep in the repository.
for name in $(grep -ho '([a-z0-9-]*\.png)' "$root"/src/resources/manual/*.md | tr -d '()' | sort -u); do
  if [ -f "$out/$name" ]; then
    QT_QPA_PLATFORM=offscreen "$build/src/resources/manual/nimbara_manual" --picture "$out/$name" "$kept/$name"
  else
    echo "manual-pictures: no picture $name was taken" >&2
  fi
done
cmake --build "$build" --target manual
echo "manual-pictures: $(ls "$kept"/*.png | wc -l) pictures in $kept ($(du -sh "$kept" | cut -f1))"
