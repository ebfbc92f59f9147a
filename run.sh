#!/usr/bin/env bash
# Installs what is missing, builds, and starts Halden on its embedded local database.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/scripts/deps.sh"
"$here/scripts/build.sh" --target Halden
exec "${HALDEN_BUILD_DIR:-$here/build}/bin/Halden" "$@"
