#!/usr/bin/env bash
# Checks the C++ files a change touched: their clang-format form, and clang-tidy's checks (.clang-tidy)
# on the changed sources (a changed header: the source of the same name). Only changed files are
# checked, so what others left in the tree never fails someone's change.
# The change is taken from HALDEN_CHECK_BASE if set; else from the last commit a CI run passed on this
# machine (kept in the state file below) when that commit is an ancestor; else, on a branch, from
# where it left main. When no base is known the checks are left out. HALDEN_TIDY=0 leaves clang-tidy
# out. "--passed" records HEAD as passed (test.sh calls it after a green CI run).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALDEN_BUILD_DIR:-$here/build}"
state="${XDG_STATE_HOME:-$HOME/.local/state}/halden/ci-passed"
cd "$here"

if [ "${1:-}" = --passed ]; then
  mkdir -p "$(dirname "$state")"
  git rev-parse HEAD > "$state"
  exit 0
fi

base="${HALDEN_CHECK_BASE:-}"
if [ -z "$base" ] && [ -f "$state" ]; then
  last="$(cat "$state")"
  if git merge-base --is-ancestor "$last" HEAD 2>/dev/null; then base="$last"; fi
fi
if [ -z "$base" ] && [ "$(git rev-parse --abbrev-ref HEAD)" != main ] &&
   git rev-parse --verify -q main >/dev/null; then
  base="$(git merge-base HEAD main)"
fi
if [ -z "$base" ]; then
  echo "check.sh: no earlier passed commit is known; format and tidy checks left out"
  exit 0
fi

mapfile -t files < <(git diff --name-only --diff-filter=ACMR "$base" -- '*.cpp' '*.h' |
  grep -E '^(platform|foundation|data|controls|forms|views|comms|tools|app|tests|bench)/|^main\.cpp$' || true)
if [ ${#files[@]} -eq 0 ]; then
  echo "check.sh: no C++ file changed since ${base:0:10}"
  exit 0
fi
echo "check.sh: ${#files[@]} C++ file(s) changed since ${base:0:10}"

status=0
unformatted=()
for f in "${files[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "check.sh: not in the clang-format form (clang-format -i <file>):"
  printf '  %s\n' "${unformatted[@]}"
  status=1
fi

if [ "${HALDEN_TIDY:-1}" != 0 ]; then
  sources=()
  for f in "${files[@]}"; do
    case "$f" in
      *.cpp) sources+=("$f") ;;
      *.h) [ -f "${f%.h}.cpp" ] && sources+=("${f%.h}.cpp") ;;
    esac
  done
  mapfile -t sources < <(printf '%s\n' "${sources[@]}" | sort -u | grep -v '^$' || true)
  # Only sources the build compiles (a test data file or a file of a folder not built is left alone).
  compiled=()
  for f in "${sources[@]}"; do
    grep -q "\"file\": \"$here/$f\"" "$build/compile_commands.json" && compiled+=("$f")
  done
  if [ ${#compiled[@]} -gt 0 ]; then
    echo "check.sh: clang-tidy on ${#compiled[@]} source(s)"
    # clang-tidy would try to load the compiler's precompiled headers, which only the compiler can
    # read: it gets the compile lines without them (every source includes what it uses).
    tidy_db="$(mktemp -d)"
    trap 'rm -rf "$tidy_db"' EXIT
    sed -E 's# -Winvalid-pch##g; s# -include [^ "]*/cmake_pch\.hxx##g' "$build/compile_commands.json" \
      > "$tidy_db/compile_commands.json"
    filter="^$here/(platform|foundation|data|controls|forms|views|comms|tools|app|tests|bench)/"
    printf '%s\n' "${compiled[@]}" |
      xargs -P "${HALDEN_JOBS:-$(nproc)}" -I{} sh -c \
        'out="$(clang-tidy -p "$1" --quiet --header-filter="$2" "$3" 2>/dev/null)" || { printf "%s\n" "$out"; exit 1; }' \
        _ "$tidy_db" "$filter" {} || status=1
  fi
fi
[ "$status" -eq 0 ] && echo "check.sh: the changed files pass"
exit "$status"
