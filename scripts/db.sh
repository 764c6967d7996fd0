# The private MariaDB of a checkout: data in .data/mariadb, listening only on 127.0.0.1 at a port
# of its own, administered through its unix socket (no password for the administrator).
# Sourced by the run and test commands.

DB_SOCK="$DB_DIR/mysqld.sock"
DB_PID="$DB_DIR/mysqld.pid"
DB_LOG="$DB_DIR/mysqld.err"
DB_STARTED_HERE=0

db_admin_user() { id -un; }

db_client() {  # db_client [args...]: the mariadb client as administrator over the socket
  mariadb --no-defaults --socket="$DB_SOCK" -u "$(db_admin_user)" "$@"
}

db_running() {
  [ -S "$DB_SOCK" ] && mariadb-admin --no-defaults --socket="$DB_SOCK" -u "$(db_admin_user)" \
    --connect-timeout=2 ping >/dev/null 2>&1
}

port_free() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

db_port() { cat "$DB_DIR/port"; }

# DB_EXTRA_ARGS (an array, optional): further server options of a caller's own instance.
db_start() {
  mkdir -p "$DB_DIR"
  chmod 700 "$DATA_DIR" "$DB_DIR"
  if db_running; then
    say "Private MariaDB already running on 127.0.0.1:$(db_port)"
    return 0
  fi
  local mysqld; mysqld="$(command -v mariadbd || echo /usr/sbin/mariadbd)"
  [ -x "$mysqld" ] || die "mariadbd not found (package mariadb-server)"
  local userarg=()
  [ "$(id -u)" -eq 0 ] && userarg=(--user=root)
  if [ ! -d "$DB_DIR/data/mysql" ]; then
    say "Initialising the private MariaDB data folder"
    mariadb-install-db --no-defaults --datadir="$DB_DIR/data" "${userarg[@]}" \
      --auth-root-authentication-method=socket --skip-test-db >"$DB_DIR/install.log" 2>&1 \
      || { cat "$DB_DIR/install.log" >&2; die "mariadb-install-db failed"; }
  fi
  [ -f "$DB_DIR/port" ] || db_take_port "${ROVALT_DB_PORT:-44306}"
  # Another program may take the port between the check and the server's bind: the server then
  # ends at once, and the next free port is taken (and kept) for another try.
  local attempt
  for attempt in 1 2 3 4 5; do
    local port; port="$(db_port)"
    if ! port_free "$port"; then
      say "Port $port is taken by another program; taking the next free one"
      db_take_port $((port + 1))
      port="$(db_port)"
    fi
    say "Starting private MariaDB on 127.0.0.1:$port"
    rm -f "$DB_SOCK"
    # Its own temporary folder: a cleaner of the shared /tmp would pull the server's internal
    # temporary tables away under a running query.
    mkdir -p "$DB_DIR/tmp"
    local log_from=0
    [ -f "$DB_LOG" ] && log_from=$(stat -c %s "$DB_LOG")
    setsid -w "$mysqld" --no-defaults --datadir="$DB_DIR/data" --socket="$DB_SOCK" --pid-file="$DB_PID" \
      --tmpdir="$DB_DIR/tmp" --port="$port" --bind-address=127.0.0.1 --skip-name-resolve --log-error="$DB_LOG" \
      --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
      --innodb-buffer-pool-size=512M --max-connections=400 --local-infile=1 \
      "${userarg[@]}" ${DB_EXTRA_ARGS[@]+"${DB_EXTRA_ARGS[@]}"} </dev/null >/dev/null 2>&1 &
    local pid=$! i
    for i in $(seq 1 120); do
      db_running && { DB_STARTED_HERE=1; return 0; }
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.25
    done
    kill -0 "$pid" 2>/dev/null && break  # still starting after 30 s: not a port problem
    wait "$pid" 2>/dev/null || true
    db_bind_failed "$log_from" || break
    say "Port $port was taken while the server started; trying the next free port"
    db_take_port $((port + 1))
  done
  tail -n 30 "$DB_LOG" >&2
  die "the private MariaDB did not start"
}

# db_take_port FROM: the first free port from FROM on, kept in $DB_DIR/port.
db_take_port() {
  local p="$1"
  while ! port_free "$p"; do p=$((p + 1)); done
  echo "$p" >"$DB_DIR/port"
}

# db_bind_failed OFFSET: the server's log, from byte OFFSET on, tells of a port already in use.
db_bind_failed() {
  [ -f "$DB_LOG" ] && tail -c +$(($1 + 1)) "$DB_LOG" | grep -qiE "bind on tcp/ip port|address already in use"
}

db_stop() {
  if db_running; then
    mariadb-admin --no-defaults --socket="$DB_SOCK" -u "$(db_admin_user)" shutdown >/dev/null 2>&1 || true
  fi
  local i
  for i in $(seq 1 80); do
    [ -f "$DB_PID" ] && kill -0 "$(cat "$DB_PID" 2>/dev/null)" 2>/dev/null || return 0
    sleep 0.25
  done
}

# The databases the project's accounts may use, as GRANT patterns: the run's bank exactly and the
# names derived from it (bprzed_sys, bprzed_pelaporan, bprzed_re, bprzed_tks, bprzed_backup…),
# the CKPN database the LAPBUL loan forms look in when the bank has none of its own (qxb_ckpn),
# and everything the test suites, the browser suite, the demo bank and the benchmarks create
# (rovalt_t_…, rovalt_br_…, rovalt_bench_…, rovalt_task_…, always under rovalt_). Only a "_"
# joins a derived name to the bank's, so another bank on the same server (bprzed2) stays out; a
# "_" or "%" of the bank's own name is escaped, so it matches only itself. A read of a database
# outside them answers "command denied" where it would have answered "unknown database".
DB_BANK=bprzed
db_grant_literal() { local s="${1//\\/\\\\}"; s="${s//_/\\_}"; printf '%s' "${s//%/\\%}"; }
DB_PROJECT_PATTERNS=("$(db_grant_literal "$DB_BANK")" "$(db_grant_literal "$DB_BANK")\\_%"
                     'qxb\_ckpn' 'rovalt\_%')

# db_ensure_user NAME PASSWORD [GLOBAL]: the account exists on 127.0.0.1 and localhost with this
# password and every right on the project's databases only (DB_PROJECT_PATTERNS: creating,
# patching, backing up and restoring them), none on any other database and no global right
# beyond GLOBAL (default PROCESS, which some tests need to see the server's transactions; "-" for
# none). Rights granted earlier, such as ALL ON *.* of older checkouts, are taken back first.
# Without FILE, SUPER and the like, a statement that slips past the SQL console cannot read or
# write the server's files or change its settings.
db_ensure_user() {
  local u="$1" pw="$2" global="${3:-PROCESS}" host sql=""
  for host in 127.0.0.1 localhost; do
    sql+="CREATE USER IF NOT EXISTS '$u'@'$host' IDENTIFIED BY '$pw';
      ALTER USER '$u'@'$host' IDENTIFIED BY '$pw';
      REVOKE ALL PRIVILEGES, GRANT OPTION FROM '$u'@'$host';"
    local p
    for p in "${DB_PROJECT_PATTERNS[@]}"; do
      sql+="GRANT ALL PRIVILEGES ON \`$p\`.* TO '$u'@'$host';"
    done
    [ "$global" = "-" ] || sql+="GRANT $global ON *.* TO '$u'@'$host';"
  done
  db_client -e "$sql" || die "cannot set up database user $u"
}
