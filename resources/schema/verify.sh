#!/usr/bin/env bash
# Developer tool: creates a throw-away MariaDB server, runs the creation files twice
# (the second run must change nothing), then the checks, and stops the server.
# Usage: resources/schema/verify.sh   (DATA_DB / SYSTEM_DB override the database names)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
data_db="${DATA_DB:-Data}"
system_db="${SYSTEM_DB:-SystemDB}"
work="$(mktemp -d /tmp/schemaverify.XXXXXX)"
sock="$work/mysqld.sock"
pid_file="$work/mysqld.pid"
server_pid=""

cleanup() {
  if [[ -n "$server_pid" ]] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid"
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

for name in "$data_db" "$system_db"; do
  [[ "$name" =~ ^[A-Za-z0-9_]+$ ]] || fail "database name '$name': letters, digits and _ only"
done

# The loader's rule: a placeholder becomes a double-quoted identifier.
quote_ident() { printf '"%s"' "${1//\"/\"\"}"; }
data_q="$(quote_ident "$data_db")"
system_q="$(quote_ident "$system_db")"

sql() { mariadb --socket="$sock" -uroot --default-character-set=utf8mb4 "$@"; }

# Feeds one file to the client, split at lines holding only $$.
run_file() {
  local file="$1"; shift
  { echo 'DELIMITER $$'
    sed -e "s/{DATA}/${data_q//\//\\/}/g" -e "s/{SYSTEMDB_NAME}/'${system_db}'/g" \
        -e "s/{SYSTEMDB}/${system_q//\//\\/}/g" "$file"
  } | sql --batch "$@" "$data_db"
}

# Every result set headed "what ok ..." holds one row; all must have ok = 1.
run_checks() {
  local file="$1" out
  out="$(run_file "$file")" || fail "$(basename "$file") did not run"
  echo "$out" | awk -F'\t' '
    $1 == "what" && $2 == "ok" { expect = 1; next }
    expect { n++; expect = 0; if ($2 == "1") { pass++ } else { print "  failed: " $1 " (" $3 ")" } }
    END { printf "  %d of %d checks passed\n", pass, n; exit (n > 0 && pass == n) ? 0 : 1 }'
}

dump() {
  mariadb-dump --socket="$sock" -uroot --skip-dump-date --routines --triggers --skip-extended-insert \
    --databases "$data_db" "$system_db"
}

echo "Starting a throw-away server in $work"
mariadb-install-db --datadir="$work/data" --user="$(id -un)" --auth-root-authentication-method=normal \
  --skip-test-db >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "mariadb-install-db"; }
mariadbd --no-defaults --datadir="$work/data" --socket="$sock" --pid-file="$pid_file" --skip-networking \
  --user="$(id -un)" --sql-mode=ANSI --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
  --lower-case-table-names=0 --max-allowed-packet=64M --log-error="$work/server.log" >>"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do
  mariadb-admin --socket="$sock" -uroot ping >/dev/null 2>&1 && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log"; fail "server did not start"; }
  sleep 0.2
done
mariadb-admin --socket="$sock" -uroot ping >/dev/null 2>&1 || fail "server not answering"

sql -e "CREATE DATABASE $(printf '`%s`' "$data_db") CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
        CREATE DATABASE $(printf '`%s`' "$system_db") CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;"

mapfile -t files < <(cd "$here" && ls [0-9][0-9]-*.sql | sort)
for pass in 1 2; do
  echo "Creation pass $pass: ${files[*]}"
  for f in "${files[@]}"; do
    run_file "$here/$f" >/dev/null || fail "$f (pass $pass)"
  done
  dump >"$work/dump$pass.sql"
done
cmp -s "$work/dump1.sql" "$work/dump2.sql" || { diff "$work/dump1.sql" "$work/dump2.sql" | head -20; fail "second run changed the database"; }
echo "  second run changed nothing"

echo "checks.sql"
run_checks "$here/checks.sql" || fail "checks.sql"
echo "checks-write.sql"
run_checks "$here/checks-write.sql" || fail "checks-write.sql"
echo "checks-app.sql"
run_checks "$here/checks-app.sql" || fail "checks-app.sql"

# INSERT ... RETURNING gives back the ID the trigger assigned.
echo "RETURNING and concurrent sessions"
returned="$(sql -N "$data_db" -e "
  SET SESSION sql_mode = 'ANSI,STRICT_TRANS_TABLES';
  START TRANSACTION;
  INSERT INTO \"Comments\" (\"LinkTable\", \"LinkID\") VALUES ('CheckReturning', 1) RETURNING \"ID\";
  SELECT \"ID\" FROM \"Comments\" WHERE \"LinkTable\" = 'CheckReturning';
  ROLLBACK;")"
read -r first second <<<"$(echo $returned)"
[[ -n "$first" && "$first" == "$second" && "$first" -ge 5000000 ]] || fail "RETURNING gave '$first', row has '$second'"
echo "  RETURNING gave the assigned ID $first"

# Two sessions drawing IDs at the same time never receive the same one.
draw() {
  local n
  for n in $(seq 1 300); do echo "SELECT \"UID\"();"; done | sql -N "$data_db" >"$1"
}
draw "$work/ids1" & p1=$!
draw "$work/ids2" & p2=$!
wait "$p1" "$p2"
total="$(cat "$work/ids1" "$work/ids2" | wc -l)"
unique="$(cat "$work/ids1" "$work/ids2" | sort -u | wc -l)"
[[ "$total" -eq 600 && "$unique" -eq 600 ]] || fail "concurrent UID(): $unique unique of $total"
echo "  600 concurrent UIDs, all distinct"

echo "All schema checks passed"
