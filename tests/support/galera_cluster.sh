#!/usr/bin/env bash
# A three-node MariaDB Galera cluster on loopback for the tests: its own folder, its own free ports,
# the engine user "Administrator" with the given password on every node.
#   galera_cluster.sh start <folder> <password>   prints "NODE <n> <port> <pid>" for each node
#   galera_cluster.sh stop <folder>               stops every node of the folder by its PID
# Nothing outlives the folder's owner: a watcher stops the nodes when the starting process is gone.
set -euo pipefail

provider=/usr/lib/galera/libgalera_smm.so
mariadbd="$(command -v mariadbd || echo /usr/sbin/mariadbd)"
install_db="$(command -v mariadb-install-db || echo /usr/bin/mariadb-install-db)"
user_opt=()
if [ "$(id -u)" -eq 0 ]; then user_opt=(--user=root); fi

port_busy() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# Four ports in a row that nobody listens on: the client's, the group's, IST's and SST's.
free_ports() {
  local base
  for _ in $(seq 200); do
    base=$(( 20000 + RANDOM % 20000 ))
    if ! port_busy "$base" && ! port_busy $((base + 1)) && ! port_busy $((base + 2)) && ! port_busy $((base + 3)); then
      echo "$base"
      return 0
    fi
  done
  return 1
}

write_config() { # folder node base cluster-address
  local dir="$1/node$2" base="$3"
  cat > "$dir/my.cnf" <<EOF
[mariadbd]
datadir=$dir/data
socket=$dir/mariadb.sock
pid-file=$dir/mariadb.pid
log-error=$dir/mariadb.err
tmpdir=$dir/tmp
bind-address=127.0.0.1
port=$base
skip-name-resolve
character-set-server=utf8mb4
collation-server=utf8mb4_unicode_ci
lower-case-table-names=0
max-allowed-packet=64M
log-bin-trust-function-creators=1
innodb-buffer-pool-size=64M
innodb-log-file-size=32M
performance-schema=OFF
max-connections=200
binlog-format=ROW
default-storage-engine=InnoDB
innodb-autoinc-lock-mode=2
wsrep-on=ON
wsrep-provider=$provider
wsrep-cluster-name=halden-test
wsrep-cluster-address=$4
wsrep-node-address=127.0.0.1:$((base + 1))
wsrep-node-name=node$2
wsrep-sst-method=rsync
wsrep-sst-receive-address=127.0.0.1:$((base + 3))
wsrep-provider-options=gmcast.listen_addr=tcp://127.0.0.1:$((base + 1));ist.recv_addr=127.0.0.1:$((base + 2));gcache.size=64M
EOF
}

wait_synced() { # folder node pid
  local dir="$1/node$2"
  for _ in $(seq 1200); do
    kill -0 "$3" 2>/dev/null || { tail -n 30 "$dir/mariadb.err" >&2; return 1; }
    if [ -S "$dir/mariadb.sock" ] && grep -q "Synchronized with group, ready for connections" "$dir/mariadb.err" 2>/dev/null; then
      return 0
    fi
    sleep 0.1
  done
  tail -n 30 "$dir/mariadb.err" >&2
  return 1
}

start() {
  local folder="$1" password="$2" bases=() address="" n pid
  [ -f "$provider" ] || { echo "galera_cluster.sh: $provider is missing (Debian package galera-4)" >&2; exit 1; }
  mkdir -p "$folder"
  for n in 1 2 3; do
    mkdir -p "$folder/node$n/tmp" "$folder/node$n/data"
    bases+=("$(free_ports)")
    # The next node's ports are looked for above this one's.
    sleep 0.01
  done
  for n in 1 2 3; do address+="${address:+,}127.0.0.1:$((bases[n - 1] + 1))"; done
  cat > "$folder/init.sql" <<EOF
FLUSH PRIVILEGES;
CREATE USER 'Administrator'@'%' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO 'Administrator'@'%' WITH GRANT OPTION;
CREATE USER 'Administrator'@'localhost' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO 'Administrator'@'localhost' WITH GRANT OPTION;
EOF
  write_config "$folder" 1 "${bases[0]}" "gcomm://$address"
  "$install_db" --defaults-file="$folder/node1/my.cnf" --auth-root-authentication-method=socket \
    --skip-test-db --extra-file="$folder/init.sql" "${user_opt[@]}" > "$folder/install.log" 2>&1 \
    || { tail -n 30 "$folder/install.log" >&2; exit 1; }
  rm -f "$folder/init.sql"
  # The first node starts the cluster's history once and stops; every node then starts from its
  # files, at the same point of that history, so none needs a state transfer.
  setsid "$mariadbd" --defaults-file="$folder/node1/my.cnf" --wsrep-new-cluster "${user_opt[@]}" </dev/null >/dev/null 2>&1 &
  pid=$!
  echo "$pid" > "$folder/node1/server.pid"
  wait_synced "$folder" 1 "$pid" || { stop "$folder"; exit 1; }
  stop "$folder"
  mv "$folder/node1/mariadb.err" "$folder/node1/first.err"
  for n in 2 3; do cp -a "$folder/node1/data/." "$folder/node$n/data/"; done
  # A transfer that is still needed is written by rsync's daemon, which a root start runs as nobody;
  # the folder itself is private to its owner.
  chmod 700 "$folder"
  if [ "$(id -u)" -eq 0 ]; then chmod -R a+rwX "$folder"/node*/data; fi
  for n in 1 2 3; do
    write_config "$folder" "$n" "${bases[n - 1]}" "gcomm://$address"
    local extra=()
    if [ "$n" = 1 ]; then extra=(--wsrep-new-cluster); fi
    setsid "$mariadbd" --defaults-file="$folder/node$n/my.cnf" "${extra[@]}" "${user_opt[@]}" </dev/null >/dev/null 2>&1 &
    pid=$!
    echo "$pid" > "$folder/node$n/server.pid"
    wait_synced "$folder" "$n" "$pid" || { stop "$folder"; exit 1; }
    echo "NODE $n ${bases[n - 1]} $pid"
  done
  # Stops the nodes when the process that started them ends without stopping them.
  local owner="$PPID"
  ( trap '' INT TERM HUP
    while kill -0 "$owner" 2>/dev/null && [ -d "$folder" ]; do sleep 1; done
    stop "$folder" ) </dev/null >/dev/null 2>&1 &
}

# Every PID a node is known by (the one it was started as, the one the server wrote itself) that is
# still that node's server, never another process that took the number since.
node_pids() {
  local pid
  for pid in $(cat "$1/server.pid" "$1/mariadb.pid" 2>/dev/null | sort -u); do
    if tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "$1/my.cnf"; then echo "$pid"; fi
  done
}

stop() {
  local folder="$1" n pid
  for n in 3 2 1; do
    for pid in $(node_pids "$folder/node$n"); do kill -TERM "$pid" 2>/dev/null || true; done
  done
  for n in 3 2 1; do
    for pid in $(node_pids "$folder/node$n"); do
      for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -KILL "$pid" 2>/dev/null || true
    done
    rm -f "$folder/node$n/server.pid" "$folder/node$n/mariadb.pid"
  done
}

case "${1:-}" in
  start) start "$2" "$3" ;;
  stop) stop "$2" ;;
  *) echo "usage: $0 start <folder> <password> | stop <folder>" >&2; exit 2 ;;
esac
