#!/usr/bin/env bash
# Runs the whole suite at faked clocks, as a German desktop would see them
# (TZ=Europe/Berlin, de_DE.UTF-8), across midnight after the 31st of a month,
# after New Year's Eve and after 29 February, and across both clock changes.
# Each faked clock starts 90 seconds before the instant it names and runs on;
# the suite runs again under it until the clock has passed that instant, so
# every clock is crossed however fast the machine is, and the script says
# what the clock read at the end. Arguments go to ctest (e.g. -L db).
#   scripts/clock-check.sh [ctest arguments]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/rights.sh"
"$root/scripts/setup.sh" --tests
command -v faketime >/dev/null || install_as_root faketime
"$root/scripts/build.sh" --tests
cd "${NIMBARA_BUILD_DIR:-$root/build}"

# The instants in UTC: a local time in the hour that the autumn day holds
# twice names two instants, and faketime takes the later one.
instants=(
  "2027-01-31 23:00:00 UTC|midnight after the 31st of a month"
  "2026-12-31 23:00:00 UTC|midnight after New Year's Eve"
  "2028-02-29 23:00:00 UTC|midnight after 29 February"
  "2027-03-28 01:00:00 UTC|spring: 02:00 becomes 03:00"
  "2027-10-31 01:00:00 UTC|autumn: 03:00 summer time becomes 02:00 again"
)
lead=90  # seconds of faked clock before each instant
# Only the wall clock is faked: threads waiting on a condition (which counts
# on the monotonic clock) would hang, and file times stay the real ones.
export TZ=Europe/Berlin LC_ALL=de_DE.UTF-8 QT_QPA_PLATFORM=offscreen
export FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1

# Runs under the faked clock: the suite, again until the clock has passed
# the instant (seconds since the epoch, the first argument). Fails when a run
# failed, or when the clock was not faked at all.
across() {
  local instant=$1 runs=0 failed=0 now
  shift
  now=$(date +%s)
  if [ "$now" -ge "$instant" ] || [ "$now" -lt $((instant - 2 * lead)) ]; then
    echo "clock-check: faketime did not set the clock: it reads $(date '+%F %T %Z')" >&2
    return 1
  fi
  while [ "$(date +%s)" -lt "$instant" ]; do
    runs=$((runs + 1))
    ctest --output-on-failure --parallel "$(nproc)" -LE fuzz "$@" || failed=1
    echo "clock-check: run $runs ended at $(date '+%F %T %Z')"
  done
  echo "clock-check: crossed $(date -d "@$instant" '+%F %T %Z') ($(date -u -d "@$instant" '+%T UTC')) in $runs run(s)"
  return $failed
}
export -f across
export lead

failed=()
for entry in "${instants[@]}"; do
  what=${entry#*|}
  instant=$(date -d "${entry%%|*}" +%s)
  start=$((instant - lead))
  echo "clock-check: $what: the suite from $(date -d "@$start" '+%F %T %Z') ($TZ)"
  if ! faketime "@$start" bash -c 'across "$@"' clock-check "$instant" "$@"; then
    failed+=("$what")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  printf 'clock-check: failures at %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "clock-check: the suite passed across all ${#instants[@]} instants"
