# The tests' mail peers on loopback, sourced by test.sh: an SMTP peer (tests/support/smtp_peer.py
# on python3-aiosmtpd) and a POP3 server (Dovecot), with throw-away certificates made by openssl.
# start_mail_peers exports HALDEN_TEST_SMTP_* and HALDEN_TEST_POP3_*; stop_mail_peers stops both by
# their PIDs and removes the folder. Run as root, the peers run as nobody (Dovecot's log-in processes
# refuse root). Without the packages the variables stay unset and the mail tests skip (fail in CI).

mail_dir=""
mail_pids=()

free_port() {
  /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

make_mail_certificates() {
  local d="$1"
  # The tests' CA, the server's certificate for "localhost" signed by it, and a second CA that
  # signed nothing (a bundle that must not verify the server).
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Halden test CA" \
    -keyout "$d/ca.key" -out "$d/ca.crt" >/dev/null 2>&1
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Halden other CA" \
    -keyout "$d/other-ca.key" -out "$d/other-ca.crt" >/dev/null 2>&1
  openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" \
    -keyout "$d/server.key" -out "$d/server.csr" >/dev/null 2>&1
  printf 'subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > "$d/server.ext"
  openssl x509 -req -in "$d/server.csr" -CA "$d/ca.crt" -CAkey "$d/ca.key" -CAcreateserial -days 2 \
    -extfile "$d/server.ext" -out "$d/server.crt" >/dev/null 2>&1
}

start_mail_peers() {
  local run_as=() owner uid_name gid_name password pop_port pops_port
  if [ ! -x /usr/sbin/dovecot ] || ! /usr/bin/python3 -c 'import aiosmtpd' 2>/dev/null; then
    echo "test.sh: the mail peers need python3-aiosmtpd, dovecot-core and dovecot-pop3d; mail tests skip" >&2
    return 0
  fi
  mail_dir="$(mktemp -d /tmp/halden-mail.XXXXXX)"
  chmod 755 "$mail_dir"
  make_mail_certificates "$mail_dir"
  password="mail-$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
  printf '%s\n' "$password" > "$mail_dir/password"
  mkdir -p "$mail_dir/smtp-maildir"/{new,cur,tmp} "$mail_dir/pop-maildir"/{new,cur,tmp} "$mail_dir/dovecot/run" \
    "$mail_dir/dovecot/state" "$mail_dir/dovecot/home"
  uid_name="$(id -un)"
  gid_name="$(id -gn)"
  if [ "$(id -u)" -eq 0 ]; then
    uid_name=nobody
    gid_name="$(id -gn nobody)"
    run_as=(setpriv --reuid=nobody --regid="$gid_name" --clear-groups)
  fi
  chown -R "$uid_name:$gid_name" "$mail_dir"
  # The tests drop fixtures into the POP3 mailbox as the invoking user.
  chmod 777 "$mail_dir/pop-maildir"/{new,cur,tmp}
  chmod 755 "$mail_dir/smtp-maildir" "$mail_dir/smtp-maildir"/{new,cur,tmp}

  "${run_as[@]}" /usr/bin/python3 "$here/tests/support/smtp_peer.py" "$mail_dir/smtp-maildir" \
    "$mail_dir/smtp-ports" halden "$mail_dir/password" "$mail_dir/server.crt" "$mail_dir/server.key" \
    </dev/null >"$mail_dir/smtp.log" 2>&1 &
  mail_pids+=($!)

  pop_port="$(free_port)"
  pops_port="$(free_port)"
  printf 'halden:{PLAIN}%s\n' "$password" > "$mail_dir/dovecot/passwd"
  chown "$uid_name:$gid_name" "$mail_dir/dovecot/passwd"
  chmod 600 "$mail_dir/dovecot/passwd"
  cat > "$mail_dir/dovecot/dovecot.conf" <<EOF
protocols = pop3
listen = 127.0.0.1
base_dir = $mail_dir/dovecot/run
state_dir = $mail_dir/dovecot/state
log_path = $mail_dir/dovecot/dovecot.log
ssl = yes
ssl_cert = <$mail_dir/server.crt
ssl_key = <$mail_dir/server.key
ssl_dh = </usr/share/dovecot/dh.pem
ssl_min_protocol = TLSv1.2
disable_plaintext_auth = yes
auth_mechanisms = plain login
default_internal_user = $uid_name
default_internal_group = $gid_name
default_login_user = $uid_name
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%u $mail_dir/dovecot/passwd
}
userdb {
  driver = static
  args = uid=$uid_name gid=$gid_name home=$mail_dir/dovecot/home
}
mail_location = maildir:$mail_dir/pop-maildir:INDEX=MEMORY
pop3_uidl_format = %g
service pop3-login {
  chroot =
  inet_listener pop3 {
    address = 127.0.0.1
    port = $pop_port
  }
  inet_listener pop3s {
    address = 127.0.0.1
    port = $pops_port
    ssl = yes
  }
}
service anvil {
  chroot =
}
service imap-login {
  chroot =
}
EOF
  chown "$uid_name:$gid_name" "$mail_dir/dovecot/dovecot.conf"
  "${run_as[@]}" /usr/sbin/dovecot -F -c "$mail_dir/dovecot/dovecot.conf" </dev/null \
    >"$mail_dir/dovecot/stdout.log" 2>&1 &
  mail_pids+=($!)

  for _ in $(seq 100); do
    if [ -f "$mail_dir/smtp-ports" ] && port_busy "$pop_port" && port_busy "$pops_port"; then
      read -r smtp_plain smtp_starttls smtp_tls < "$mail_dir/smtp-ports"
      export HALDEN_TEST_SMTP_HOST=localhost
      export HALDEN_TEST_SMTP_PLAIN_PORT="$smtp_plain"
      export HALDEN_TEST_SMTP_STARTTLS_PORT="$smtp_starttls"
      export HALDEN_TEST_SMTP_TLS_PORT="$smtp_tls"
      export HALDEN_TEST_SMTP_USER=halden
      export HALDEN_TEST_SMTP_PASSWORD="$password"
      export HALDEN_TEST_SMTP_MAILDIR="$mail_dir/smtp-maildir"
      export HALDEN_TEST_POP3_HOST=localhost
      export HALDEN_TEST_POP3_PORT="$pop_port"
      export HALDEN_TEST_POP3S_PORT="$pops_port"
      export HALDEN_TEST_POP3_USER=halden
      export HALDEN_TEST_POP3_PASSWORD="$password"
      export HALDEN_TEST_POP3_MAILDIR="$mail_dir/pop-maildir"
      export HALDEN_TEST_MAIL_CA="$mail_dir/ca.crt"
      export HALDEN_TEST_MAIL_OTHER_CA="$mail_dir/other-ca.crt"
      return 0
    fi
    sleep 0.1
  done
  echo "test.sh: the mail peers did not start:" >&2
  tail -n 20 "$mail_dir/smtp.log" "$mail_dir/dovecot/stdout.log" "$mail_dir/dovecot/dovecot.log" >&2 2>/dev/null || true
  stop_mail_peers
  return 1
}

stop_mail_peers() {
  local pid
  for pid in "${mail_pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in "${mail_pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  done
  mail_pids=()
  if [ -n "$mail_dir" ]; then rm -rf "$mail_dir"; fi
  mail_dir=""
}
