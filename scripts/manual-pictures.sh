#!/usr/bin/env bash
# Takes the manual's pictures of the real windows under a virtual X server and
# builds the manual again with them: scripts/manual-pictures.sh
# The pictures land in build/manual-pictures (not committed); run this again
# whenever the windows change. Without it the manual builds without pictures.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${NIMBARA_BUILD_DIR:-$root/build}"
out="$build/manual-pictures"
[ -f "$build/CMakeCache.txt" ] || "$root/scripts/build.sh"
cmake --build "$build" --parallel "$(nproc)" \
  --target browser_xvfb_tests measure_xvfb_tests analysis_xvfb_tests
mkdir -p "$out"
shoot() {  # <test program> <gtest filter>
  NIMBARA_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$1" --gtest_filter="$2" >/dev/null
}
shoot "$build/tests/browser/browser_xvfb_tests" \
  '*ARealMouseDrag*:*SettingsDialogShowsEveryPage*:*BasketAndTheSearch*'
shoot "$build/tests/measure/measure_xvfb_tests" 'MeasurePictures.*'
shoot "$build/tests/analysis/analysis_xvfb_tests" \
  'AnalysisXvfbTest.*:HistoryXvfbTest.*:ComparisonXvfbTest.ComparisonOfFourTests*:ComparisonXvfbTest.GroupHistory*'
# The manual names the pictures it shows; the others are left in the folder.
rm -f "$build/src/app/KYR Labs Nimbara Software Manual.pdf"
cmake --build "$build" --target manual
echo "manual-pictures: $(ls "$out"/*.png | wc -l) pictures in $out"
