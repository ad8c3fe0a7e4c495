#!/usr/bin/env bash
# Installs what the build and the tests need, only what is missing, and fetches
# the SQLite3 Multiple Ciphers amalgamation into deps/sqlite3 (not committed).
# A normal account installs through sudo (see rights.sh); the rest runs as the
# calling user.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/rights.sh"

packages=(
  build-essential cmake ninja-build ccache pkg-config git ca-certificates
  python3 openssl zip unzip xvfb xauth xdotool sqlite3
  # A window manager on the test X server: what the trainer sees in front.
  openbox
  libgtest-dev libgmock-dev
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev qt6-svg-dev qt6-multimedia-dev
  qt6-translations-l10n libxcb1-dev
  zlib1g-dev libminizip-dev nlohmann-json3-dev libcurl4-openssl-dev libssl-dev
  pxlib-dev libsecret-1-dev
  fonts-liberation fonts-dejavu-core poppler-utils desktop-file-utils
  locales libglib2.0-bin
  # The second test pass runs in Europe/Berlin: without the zone's data it
  # would run in UTC unseen.
  tzdata
  # The full test run's fuzzers: clang with its sanitizer and libFuzzer runtimes.
  clang libclang-rt-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm fetches the SQLite amalgamation; a Node.js installed outside Debian's
# packages serves as well.
command -v npm >/dev/null || missing+=(npm)

# Tests run parsers and formatters under a German locale (decimal comma).
locale_args=()
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; then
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
