#!/usr/bin/env bash
# Starts the program under a virtual X server on a throw-away data folder and
# saves a picture of the screen: scripts/screenshot.sh [out.png] [seconds]
# The folder holds settings, so no first-run dialog comes; the splash screen is
# gone after its five seconds.
#
# scripts/screenshot.sh --scenes [folder] plays the browser's scenes with the
# real mouse instead (a header clicked, a question answered, the settings
# dialog) and saves a picture of each into the folder (build/scenes).
#
# scripts/screenshot.sh --laptop [folder] shows the docked analysis views on a
# laptop's 1366 x 768 screen, the window filling it (history, single test,
# comparison, group history), and prints a comparison and a history of a
# person with a 60-character name; the screens and the printed pages land as
# PNG in the folder (build/laptop).
#
# scripts/screenshot.sh --list [folder] shows the browser's list on a laptop's
# 1366 x 768 screen, the window filling it, with a long group name and a long
# person name in "Besitzer" (build/laptop).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/rights.sh"
build="${NIMBARA_BUILD_DIR:-$root/build}"
# Runs a test program under a virtual X server of the given screen size; its
# pictures go into $out: xvfb_pictures <WxH> <program> [gtest filter]
xvfb_pictures() {
  if [ ! -x "$2" ]; then
    echo "screenshot: $2 is missing: build the tests first (scripts/test.sh)" >&2
    exit 1
  fi
  mkdir -p "$out"
  NIMBARA_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 $1x24" "$2" ${3:+--gtest_filter="$3"}
}
case "${1:-}" in
  --list)
    out="$(realpath -m "${2:-$build/laptop}")"
    xvfb_pictures 1366x768 "$build/tests/browser/browser_xvfb_tests" 'BrowserLaptopXvfbTest.*'
    ls "$out"/laptop-browser-*.png
    exit 0 ;;
  --laptop)
    out="$(realpath -m "${2:-$build/laptop}")"
    xvfb_pictures 1366x768 "$build/tests/analysis/analysis_xvfb_tests" 'LaptopXvfbTest.*'
    NIMBARA_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=offscreen \
      "$build/tests/reports/reports_tests" --gtest_filter='*ALongNameStaysInsideItsColumns*'
    ls "$out"/laptop-*.png "$out"/*long-name*.png
    exit 0 ;;
  --scenes)
    out="$(realpath -m "${2:-$build/scenes}")"
    xvfb_pictures 1280x1024 "$build/tests/browser/browser_xvfb_tests"
    ls "$out"/*.png
    exit 0 ;;
esac
out="$(realpath -m "${1:-$root/build/mainwindow.png}")"
wait_s="${2:-7}"
# The program's own set-up (scripts/run.sh) installs neither.
command -v xvfb-run >/dev/null || install_as_root xvfb xauth
command -v import >/dev/null || install_as_root imagemagick
tmp="$(mktemp -d)"
pid=""
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$tmp"' EXIT
export NIMBARA_PROGRAMFILES="$tmp/programs" NIMBARA_CONFIG_DIR="$tmp/config" XDG_RUNTIME_DIR="$tmp/run"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$NIMBARA_CONFIG_DIR" "$NIMBARA_PROGRAMFILES/Common Files/KyrDB30"
printf '[Database]\nOptional Path=%s\n' "$NIMBARA_PROGRAMFILES/Common Files/KyrDB30/kyr.s3db" \
  > "$NIMBARA_CONFIG_DIR/settings.ini"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  "$1" & pid=$!
  sleep "$2"
  import -window root "$3"
  kill $pid' _ "$build/src/app/nimbara" "$wait_s" "$out" &
pid=$!
wait "$pid"
echo "screenshot: $out"
