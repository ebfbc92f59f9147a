#!/usr/bin/env bash
# Installs what is missing, builds everything, starts the remote test database server, and runs every
# test headless. The server lives in a temporary folder and is stopped when this script ends.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${HALDEN_BUILD_DIR:-$here/build}"
"$here/scripts/deps.sh"
"$here/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen

# Remote test server: MariaDB on 127.0.0.1 (port 12010 unless HALDEN_TEST_REMOTE_PORT says otherwise),
# engine user "Administrator" with a password made up for this run.
remote_port="${HALDEN_TEST_REMOTE_PORT:-12010}"
remote_dir=""
remote_pid=""
stop_remote_server() {
  if [ -n "$remote_pid" ] && kill -0 "$remote_pid" 2>/dev/null; then
    kill -TERM "$remote_pid" 2>/dev/null || true
    for _ in $(seq 300); do kill -0 "$remote_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$remote_pid" 2>/dev/null || true
  fi
  [ -n "$remote_dir" ] && rm -rf "$remote_dir"
}
trap stop_remote_server EXIT
trap 'exit 130' INT TERM

start_remote_server() {
  local mariadbd install_db user_opt=() password
  mariadbd="$(command -v mariadbd || echo /usr/sbin/mariadbd)"
  install_db="$(command -v mariadb-install-db || echo /usr/bin/mariadb-install-db)"
  if (exec 3<>"/dev/tcp/127.0.0.1/$remote_port") 2>/dev/null; then
    echo "test.sh: port $remote_port is already in use; set HALDEN_TEST_REMOTE_PORT to a free port" >&2
    exit 1
  fi
  [ "$(id -u)" -eq 0 ] && user_opt=(--user=root)
  remote_dir="$(mktemp -d /tmp/halden-remote.XXXXXX)"
  password="test-$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
  cat > "$remote_dir/my.cnf" <<EOF
[mariadbd]
datadir=$remote_dir/data
socket=$remote_dir/mariadb.sock
pid-file=$remote_dir/mariadb.pid
log-error=$remote_dir/mariadb.err
bind-address=127.0.0.1
port=$remote_port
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
  cat > "$remote_dir/init.sql" <<EOF
FLUSH PRIVILEGES;
CREATE USER 'Administrator'@'%' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO 'Administrator'@'%' WITH GRANT OPTION;
CREATE USER 'Administrator'@'localhost' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO 'Administrator'@'localhost' WITH GRANT OPTION;
EOF
  if ! "$install_db" --defaults-file="$remote_dir/my.cnf" --auth-root-authentication-method=socket \
       --skip-test-db --extra-file="$remote_dir/init.sql" "${user_opt[@]}" > "$remote_dir/install.log" 2>&1; then
    echo "test.sh: creating the remote test server's files failed:" >&2
    tail -n 30 "$remote_dir/install.log" "$remote_dir/mariadb.err" >&2 || true
    exit 1
  fi
  rm -f "$remote_dir/init.sql"
  "$mariadbd" --defaults-file="$remote_dir/my.cnf" "${user_opt[@]}" </dev/null >/dev/null 2>&1 &
  remote_pid=$!
  for _ in $(seq 600); do
    (exec 3<>"/dev/tcp/127.0.0.1/$remote_port") 2>/dev/null && break
    if ! kill -0 "$remote_pid" 2>/dev/null; then
      echo "test.sh: the remote test server did not start:" >&2
      tail -n 20 "$remote_dir/mariadb.err" >&2
      exit 1
    fi
    sleep 0.1
  done
  export HALDEN_TEST_REMOTE_HOST=127.0.0.1
  export HALDEN_TEST_REMOTE_PORT="$remote_port"
  export HALDEN_TEST_REMOTE_USER=Administrator
  export HALDEN_TEST_REMOTE_PASSWORD="$password"
}
start_remote_server

cd "$build"
status=0
ctest --output-on-failure -j "$(nproc)" "$@" || status=$?
exit "$status"
