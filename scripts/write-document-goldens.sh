#!/usr/bin/env bash
# Writes the golden layouts of the firm's documents (tests/app/golden/documents) from the program's
# own output; the test run compares with them and never writes them. Look at the changed texts (and
# the PDFs kept in $HALDEN_TEST_SHOTS when set) before committing them.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALDEN_BUILD_DIR:-$here/build}"
"$here/scripts/build.sh" --target app_test_Documents
HALDEN_WRITE_GOLDENS=1 QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" \
  "$build/tests/app_test_Documents" --gtest_filter='Documents.*'
git -C "$here" status --short -- tests/app/golden/documents
