#!/usr/bin/env bash
# Sets up, builds and runs every test; arguments go to ctest (e.g. -L db).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/rights.sh"
"$root/scripts/setup.sh" --tests
"$root/scripts/build.sh" --tests
# A full run also fuzzes the result-line parsers and the web reply readers for
# a few seconds each (with clang); it comes first so that the test summary
# closes the output.
if [ $# -eq 0 ]; then
  "$root/scripts/fuzz.sh" 5
fi
cd "${NIMBARA_BUILD_DIR:-$root/build}"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure --parallel "$(nproc)" "$@"
# The program runs with the desktop's locale and time zone, and our users'
# desktops are German: the same tests again under de_DE.UTF-8 (decimal
# comma) and Europe/Berlin (local time ahead of UTC), without building again;
# the fuzzers ran above.
TZ=Europe/Berlin LC_ALL=de_DE.UTF-8 ctest --output-on-failure --parallel "$(nproc)" -LE fuzz "$@"
