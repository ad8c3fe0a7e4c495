#!/usr/bin/env bash
# Sets up, builds and starts the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/rights.sh"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
exec "${NIMBARA_BUILD_DIR:-$root/build}/src/app/nimbara" "$@"
