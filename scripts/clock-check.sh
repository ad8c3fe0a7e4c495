#!/usr/bin/env bash
# Runs the whole suite at faked clocks, as a German desktop would see them
# (TZ=Europe/Berlin, de_DE.UTF-8): minutes before midnight on the 31st of a
# month, on New Year's Eve and on 29 February, and minutes before both clock
# changes. The faked clock runs on from its start, so a run that takes more
# than three minutes (on a small machine) crosses the midnight or the change
# it names. Arguments go to ctest (e.g. -L db).
#   scripts/clock-check.sh [ctest arguments]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/rights.sh"
"$root/scripts/setup.sh"
command -v faketime >/dev/null || install_as_root faketime
"$root/scripts/build.sh"
cd "${NIMBARA_BUILD_DIR:-$root/build}"

clocks=(
  "2027-01-31 23:57:00"  # the 31st of a month
  "2026-12-31 23:57:00"  # New Year's Eve
  "2028-02-29 23:57:00"  # 29 February
  "2027-03-28 01:57:00"  # spring: 02:00 becomes 03:00
  "2027-10-31 02:57:00"  # autumn: 03:00 summer time becomes 02:00 again
)
# Only the wall clock is faked: threads waiting on a condition (which counts
# on the monotonic clock) would hang, and file times stay the real ones.
export TZ=Europe/Berlin LC_ALL=de_DE.UTF-8 QT_QPA_PLATFORM=offscreen
export FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1
failed=()
for clock in "${clocks[@]}"; do
  echo "clock-check: the suite at $clock ($TZ)"
  if ! faketime "$clock" ctest --output-on-failure --parallel "$(nproc)" -LE fuzz "$@"; then
    failed+=("$clock")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  printf 'clock-check: failures at %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "clock-check: the suite passed at all ${#clocks[@]} clocks"
