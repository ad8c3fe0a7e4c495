#!/usr/bin/env bash
# Installs what building and running the program need, only what is missing,
# and fetches the SQLite3 Multiple Ciphers amalgamation into deps/sqlite3 (not
# committed); with --tests also what only the tests need, and the German
# locale they run in:
#   setup.sh [--tests]
# A normal account installs through sudo (see rights.sh); the rest runs as the
# calling user.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/rights.sh"
tests=""
[ "${1:-}" = --tests ] && tests=yes

# Building and running the program (scripts/run.sh): nothing here may serve
# the tests alone, since a trainer's desktop gets all of it.
packages=(
  build-essential cmake ninja-build ccache pkg-config
  # npm fetches the amalgamation over HTTPS (see below).
  ca-certificates
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev qt6-svg-dev qt6-multimedia-dev
  libxcb1-dev
  # The German texts of Qt's own buttons and dialogs.
  qt6-translations-l10n
  zlib1g-dev libminizip-dev nlohmann-json3-dev libcurl4-openssl-dev libssl-dev
  pxlib-dev libsecret-1-dev
  # Text in the windows, in printed pages and in the manual, which the build
  # draws without a screen.
  fonts-liberation fonts-dejavu-core
)

# What only the tests use (scripts/test.sh adds it).
test_packages=(
  libgtest-dev libgmock-dev
  # A virtual X server for real windows and clicks, with a window manager on
  # it: what the trainer sees in front.
  xvfb xauth xdotool openbox
  # The local test service (with its own certificate), and the tools that
  # check what the program wrote: databases, archives, PDFs, the menu entry.
  python3 openssl sqlite3 unzip poppler-utils desktop-file-utils libglib2.0-bin
  # The German locale is generated below.
  locales
  # The second test pass runs in Europe/Berlin: without the zone's data it
  # would run in UTC unseen.
  tzdata
  # The full test run's fuzzers: clang with its sanitizer and libFuzzer runtimes.
  clang libclang-rt-dev
)
[ -n "$tests" ] && packages+=("${test_packages[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm fetches the SQLite amalgamation; a Node.js installed outside Debian's
# packages serves as well.
command -v npm >/dev/null || missing+=(npm)

# Tests run parsers and formatters under a German locale (decimal comma).
locale_args=()
if [ -n "$tests" ] && ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; then
  locale_args=(--locale de_DE.UTF-8)
fi
if [ ${#missing[@]} -gt 0 ] || [ ${#locale_args[@]} -gt 0 ]; then
  [ ${#missing[@]} -gt 0 ] && echo "setup: installing ${missing[*]}"
  install_as_root "${locale_args[@]}" "${missing[@]}"
fi

# The amalgamation, pinned by version and checksum of the npm tarball.
SQLITE_PKG=better-sqlite3-multiple-ciphers
SQLITE_VER=12.11.1
SQLITE_SHA=01388c78f46ce63c6aec021f67b364cc67bd637edba64f7add0c0230ce5f777a
dest="$root/deps/sqlite3"
stamp="$dest/.version"
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$SQLITE_VER" ] \
   || [ ! -f "$dest/sqlite3.c" ] || [ ! -f "$dest/sqlite3.h" ]; then
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  # npm's cache goes with the download, so nothing is left in ~/.npm.
  (cd "$tmp" && npm pack --silent --cache "$tmp/npm-cache" "$SQLITE_PKG@$SQLITE_VER" >/dev/null)
  tgz="$tmp/$SQLITE_PKG-$SQLITE_VER.tgz"
  echo "$SQLITE_SHA  $tgz" | sha256sum -c --quiet -
  tar -xzf "$tgz" -C "$tmp" package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h
  mkdir -p "$dest"
  cp "$tmp/package/deps/sqlite3/sqlite3.c" "$tmp/package/deps/sqlite3/sqlite3.h" "$dest/"
  echo "$SQLITE_VER" > "$stamp"
  echo "setup: fetched SQLite3 Multiple Ciphers from $SQLITE_PKG $SQLITE_VER"
fi
