#!/usr/bin/env bash
# Installs what is missing, builds everything, starts the remote test database server, and runs every
# test headless. The server lives in a temporary folder and is stopped when this script ends.
# HALDEN_SANITIZE=1 then runs the platform, foundation, data and controls tests once more in a second
# build under AddressSanitizer and UndefinedBehaviorSanitizer (CI's run, .ci/run, asks for it). A full
# run ends with scripts/check.sh (clang-format and clang-tidy on the files changed since the last
# passed CI run, or since the branch left main).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${HALDEN_BUILD_DIR:-$here/build}"
asan_build="${HALDEN_ASAN_BUILD_DIR:-$here/build-asan}"
sanitize="${HALDEN_SANITIZE:-}"
asan_regex="${HALDEN_SANITIZE_TESTS:-^(platform|foundation|data|controls)_}"
if [ -z "$sanitize" ]; then
  # A second build of the lower layers: CI asks for it; a landing run or a run by hand leaves it out
  # unless asked.
  sanitize=0
fi
# Each stage's wall time, printed when the script ends (also after a failure), so a slow stage shows.
stage_names=()
stage_secs=()
stage_name=""
stage_start=0
stage() {
  local now
  now="$(date +%s)"
  if [ -n "$stage_name" ]; then
    stage_names+=("$stage_name")
    stage_secs+=($((now - stage_start)))
  fi
  stage_name="${1:-}"
  stage_start="$now"
}
print_stages() {
  stage
  [ ${#stage_names[@]} -gt 0 ] || return 0
  local i total=0
  echo "test.sh: stage times"
  for i in "${!stage_names[@]}"; do
    printf '  %-18s %4dm%02ds\n' "${stage_names[$i]}" $((stage_secs[i] / 60)) $((stage_secs[i] % 60))
    total=$((total + stage_secs[i]))
  done
  printf '  %-18s %4dm%02ds\n' total $((total / 60)) $((total % 60))
}
# Until the test server's trap below takes over: a failed install or build shows its times too.
trap print_stages EXIT

stage install
"$here/scripts/deps.sh"
stage build
"$here/scripts/build.sh"
if [ "$sanitize" = 1 ]; then
  stage "sanitizer build"
  # Configured each time, so test programs new since the last run are listed below.
  cmake -S "$here" -B "$asan_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALDEN_SANITIZE=ON \
    -DHALDEN_BUILD_BENCH=OFF >/dev/null
  # The platform, foundation, data and controls tests (HALDEN_SANITIZE_TESTS, a ctest regex,
  # chooses others): only their programs are built there.
  mapfile -t asan_tests < <(ctest --test-dir "$asan_build" -N -R "$asan_regex" | sed -n 's/^ *Test *#[0-9]*: //p')
  cmake --build "$asan_build" -j "${HALDEN_JOBS:-$(nproc)}" --target "${asan_tests[@]}"
fi
export QT_QPA_PLATFORM=offscreen

# Remote test server: MariaDB on 127.0.0.1:12010 (HALDEN_TEST_REMOTE_PORT chooses another port; when
# 12010 is taken by another run, the next free port from 12020 on), engine user "Administrator" with a
# password made up for this run. The tests find it through the HALDEN_TEST_REMOTE_* variables.
remote_dir=""
remote_pid=""
stop_remote_server() {
  if [ -n "$remote_pid" ] && kill -0 "$remote_pid" 2>/dev/null; then
    kill -TERM "$remote_pid" 2>/dev/null || true
    for _ in $(seq 300); do kill -0 "$remote_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$remote_pid" 2>/dev/null || true
  fi
  if [ -n "$remote_dir" ]; then rm -rf "$remote_dir"; fi
}
# shellcheck source=tests/support/mail_peers.sh
source "$here/tests/support/mail_peers.sh"
trap 'stop_remote_server; stop_mail_peers; print_stages' EXIT
trap 'exit 130' INT TERM

port_busy() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

write_remote_config() {
  cat > "$remote_dir/my.cnf" <<EOF
[mariadbd]
datadir=$remote_dir/data
socket=$remote_dir/mariadb.sock
pid-file=$remote_dir/mariadb.pid
log-error=$remote_dir/mariadb.err
tmpdir=$remote_dir/tmp
bind-address=127.0.0.1
port=$1
skip-name-resolve
character-set-server=utf8mb4
collation-server=utf8mb4_unicode_ci
lower-case-table-names=0
max-allowed-packet=64M
log-bin-trust-function-creators=1
innodb-buffer-pool-size=64M
innodb-log-file-size=32M
performance-schema=OFF
max-connections=500
EOF
}

start_remote_server() {
  local mariadbd install_db user_opt=() password port candidates
  mariadbd="$(command -v mariadbd || echo /usr/sbin/mariadbd)"
  install_db="$(command -v mariadb-install-db || echo /usr/bin/mariadb-install-db)"
  if [ "$(id -u)" -eq 0 ]; then user_opt=(--user=root); fi
  remote_dir="$(mktemp -d /tmp/halden-remote.XXXXXX)"
  mkdir -p "$remote_dir/tmp"
  password="test-$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
  cat > "$remote_dir/init.sql" <<EOF
FLUSH PRIVILEGES;
CREATE USER 'Administrator'@'%' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO 'Administrator'@'%' WITH GRANT OPTION;
CREATE USER 'Administrator'@'localhost' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO 'Administrator'@'localhost' WITH GRANT OPTION;
EOF
  write_remote_config 12010
  if ! "$install_db" --defaults-file="$remote_dir/my.cnf" --auth-root-authentication-method=socket \
       --skip-test-db --extra-file="$remote_dir/init.sql" "${user_opt[@]}" > "$remote_dir/install.log" 2>&1; then
    echo "test.sh: creating the remote test server's files failed:" >&2
    tail -n 30 "$remote_dir/install.log" "$remote_dir/mariadb.err" >&2 || true
    exit 1
  fi
  rm -f "$remote_dir/init.sql"

  # Stops the server even when this script is killed without running its trap.
  ( trap '' INT TERM HUP
    while kill -0 $$ 2>/dev/null; do sleep 1; done
    if [ -f "$remote_dir/mariadb.pid" ]; then
      pid="$(cat "$remote_dir/mariadb.pid")"
      kill -TERM "$pid" 2>/dev/null
      for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
    rm -rf "$remote_dir" ) </dev/null >/dev/null 2>&1 &

  if [ -n "${HALDEN_TEST_REMOTE_PORT:-}" ]; then
    candidates="$HALDEN_TEST_REMOTE_PORT"
  else
    candidates="12010 $(seq 12020 12099)"
  fi
  for port in $candidates; do
    if port_busy "$port"; then continue; fi
    write_remote_config "$port"
    "$mariadbd" --defaults-file="$remote_dir/my.cnf" "${user_opt[@]}" </dev/null >/dev/null 2>&1 &
    remote_pid=$!
    for _ in $(seq 600); do
      kill -0 "$remote_pid" 2>/dev/null || break
      if [ -S "$remote_dir/mariadb.sock" ] && port_busy "$port"; then
        export HALDEN_TEST_REMOTE_HOST=127.0.0.1
        export HALDEN_TEST_REMOTE_PORT="$port"
        export HALDEN_TEST_REMOTE_USER=Administrator
        export HALDEN_TEST_REMOTE_PASSWORD="$password"
        if [ "$port" != 12010 ]; then echo "test.sh: port 12010 is taken; the remote test server uses $port"; fi
        return 0
      fi
      sleep 0.1
    done
    # Lost the port to another run, or failed to start: try the next port.
    kill -KILL "$remote_pid" 2>/dev/null || true
    wait "$remote_pid" 2>/dev/null || true
    remote_pid=""
  done
  echo "test.sh: the remote test server did not start:" >&2
  tail -n 20 "$remote_dir/mariadb.err" >&2 || true
  exit 1
}
stage tests
start_remote_server
start_mail_peers

# Tests run in a shuffled order, so one test never lives on what another left behind; the seed is
# printed, and HALDEN_TEST_SEED=<seed> repeats an order.
seed="${HALDEN_TEST_SEED:-$(( $(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 99999 + 1 ))}"
export GTEST_SHUFFLE=1 GTEST_RANDOM_SEED="$seed"
echo "test.sh: tests shuffled with seed $seed (HALDEN_TEST_SEED=$seed repeats the order)"

ci=0
if [[ "${CI:-}" =~ ^(1|[Tt]rue|TRUE|[Yy]es)$ ]]; then ci=1; fi

# Runs the tests of a build once ($1; then "all" when every failed program may run a second time,
# else "named": only those whose source names a cause, label retry; then ctest's options). A
# program that passes only on its second try is named; a skipped or not-run one fails under CI.
run_tests() {
  local dir="$1" retry="$2" rc=0 log failed_log
  shift 2
  log="$(mktemp /tmp/halden-ctest.XXXXXX)"
  failed_log="$dir/Testing/Temporary/LastTestsFailed.log"
  # ctest leaves the last failing run's list when none fails.
  rm -f "$failed_log"
  ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" "$@" 2>&1 | tee "$log" || rc=$?
  local not_run=()
  mapfile -t not_run < <(sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (\(Skipped\|Not Run\|Disabled\)).*/\1/p' "$log")
  rm -f "$log"
  if [ "$rc" -ne 0 ] && [ -f "$failed_log" ]; then
    local failed=() again=() name
    mapfile -t failed < <(sed -n 's/^[0-9]*:\(.*\)$/\1/p' "$failed_log")
    local retryable=()
    if [ "$retry" = all ]; then
      retryable=("${failed[@]}")
    else
      mapfile -t retryable < <(ctest --test-dir "$dir" -N -L '^retry$' | sed -n 's/^ *Test *#[0-9]*: //p')
    fi
    local hard=()
    for name in "${failed[@]}"; do
      if [[ " ${retryable[*]} " == *" $name "* ]]; then again+=("$name"); else hard+=("$name"); fi
    done
    if [ ${#hard[@]} -gt 0 ]; then
      echo "test.sh: failed: ${hard[*]}"
      return 1
    fi
    if [ ${#again[@]} -gt 0 ]; then
      echo "test.sh: running once more, as their known cause allows: ${again[*]}"
      local regex
      regex="^($(IFS='|'; echo "${again[*]}"))\$"
      rm -f "$failed_log"
      rc=0
      ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" -R "$regex" || rc=$?
      if [ "$rc" -ne 0 ]; then return "$rc"; fi
      for name in "${again[@]}"; do echo "test.sh: passed only on its second try: $name"; done
    fi
  elif [ "$rc" -ne 0 ]; then
    return "$rc"
  fi
  if [ ${#not_run[@]} -gt 0 ]; then
    echo "test.sh: skipped or not run: ${not_run[*]}"
    if [ "$ci" = 1 ]; then
      echo "test.sh: under CI every test must run"
      return 1
    fi
  fi
  return 0
}

status=0
# One run: a fault of the code repeats, so a second try only hides one; only a program whose source
# names a cause outside the code (// Retry: ...) runs again, and is named when it passes then.
run_tests "$build" named "$@" || status=$?
if [ "$status" -ne 0 ]; then echo "test.sh: tests failed; they ran shuffled with seed $seed"; exit "$status"; fi

if [ "$sanitize" = 1 ]; then
  stage "sanitizer tests"
  echo "test.sh: tests matching $asan_regex again under AddressSanitizer and UndefinedBehaviorSanitizer"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=0"
  # Known faults inside Qt and the other system libraries, and nothing of Halden's: scripts/sanitizer/.
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$here/scripts/sanitizer/ubsan.supp"
  export LSAN_OPTIONS="suppressions=$here/scripts/sanitizer/lsan.supp"
  # Leaks are looked for once a program's tests ran, before the application's teardown (whose
  # exit-time check crashed LeakSanitizer's tracer on a loaded machine): that cause is every
  # program's, so a failed one runs once more and is named when it passes then; a real finding
  # repeats and still fails the pass.
  run_tests "$asan_build" all -R "$asan_regex" "$@" || status=$?
  if [ "$status" -ne 0 ]; then echo "test.sh: sanitizer tests failed; they ran shuffled with seed $seed"; exit "$status"; fi
fi

# The changed files' format and clang-tidy checks, on a full run.
if [ $# -eq 0 ]; then
  stage "format and tidy"
  "$here/scripts/check.sh" || status=$?
  if [ "$status" -eq 0 ] && [ "$ci" = 1 ]; then "$here/scripts/check.sh" --passed; fi
fi
exit "$status"
