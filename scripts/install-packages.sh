#!/usr/bin/env bash
# The one step of the set-up that needs root rights; run as root (setup.sh runs
# it through sudo for a normal account):
#   install-packages.sh [--locale NAME] [package...]
# Installs the packages, showing the package manager's progress (a fresh
# machine downloads hundreds of megabytes), then generates the locale. While
# another installation or the automatic updates hold the package manager's
# lock, it waits, up to ten minutes in all. A failed installation shows the
# package manager's message and the packages, and ends with status 1.
set -euo pipefail
locale_name=""
if [ "${1:-}" = --locale ]; then
  locale_name="$2"
  shift 2
fi
export DEBIAN_FRONTEND=noninteractive
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
poll=5
wait_left=600
told=""

# apt-get's line saying that another process holds one of its locks, if that is
# why it failed. The lock's path is matched, not the wording, which apt-get
# translates; "(13: ..." is a lock file it may not open, which waiting won't fix.
held_lock() {
  grep -E '^E: .*/var/(lib/dpkg/lock|lib/apt/lists/lock|cache/apt/archives/lock)' "$log" \
    | grep -v -m1 '(13: '
}

# Runs apt-get with its progress shown and its messages kept in $log, trying
# again while the lock is held; warnings of a run that worked are shown after.
apt_get() {
  local line
  until apt-get "$@" 2>"$log"; do
    line="$(held_lock)" || return 1
    if [ "$wait_left" -le 0 ]; then
      echo "setup: the package manager was still busy after ten minutes." >&2
      return 1
    fi
    if [ -z "$told" ]; then
      echo "setup: waiting up to ten minutes for the package manager, which is busy: ${line#E: }"
      told=yes
    fi
    sleep "$poll"
    wait_left=$((wait_left - poll))
  done
  cat "$log" >&2
}

if [ $# -gt 0 ]; then
  echo "setup: updating the package lists"
  if ! apt_get update; then
    cat "$log" >&2
    echo "setup: could not update the package lists; installing from those at hand." >&2
  fi
  echo "setup: installing $# packages and what they need"
  if ! apt_get install -y --no-install-recommends "$@"; then
    cat "$log" >&2
    echo "setup: could not install these packages: $*" >&2
    exit 1
  fi
fi

if [ -n "$locale_name" ]; then
  localedef -i "${locale_name%%.*}" -f "${locale_name#*.}" "$locale_name"
  echo "setup: generated the locale $locale_name"
fi
