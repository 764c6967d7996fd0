#!/usr/bin/env bash
# The run command: set up everything on a fresh Debian 12 machine, then start ROVALT on the demo
# bank's databases in the private MariaDB. Ctrl-C stops ROVALT and the database it started.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$ROOT/scripts/db.sh"

check_tools
install_packages
build
db_start
cleanup() { [ "$DB_STARTED_HERE" = 1 ] && { say "Stopping the private MariaDB"; db_stop; }; }
trap cleanup EXIT

CONFIG="$ROOT/config.json"
APP_USER=rovalt
if [ -f "$CONFIG" ]; then
  # Keep the account in step with the file (the data folder may have been wiped since).
  APP_PW="$(node -e 'const c=require(process.argv[1]);process.stdout.write(String((c.database_main||{}).password||""))' "$CONFIG")"
  APP_USER="$(node -e 'const c=require(process.argv[1]);process.stdout.write(String((c.database_main||{}).user||"rovalt"))' "$CONFIG")"
  [ -n "$APP_PW" ] || { APP_PW="$(random_secret)"; NEW_PW=1; }
else
  APP_PW="$(random_secret)"
  NEW_PW=1
fi
db_ensure_user "$APP_USER" "$APP_PW" -
# The file is written when it is new or its password was missing, and otherwise only kept at the
# private MariaDB's port, which may have moved since (db_start takes the next free port when
# another program holds the kept one).
if [ "${NEW_PW:-0}" = 1 ] || [ ! -f "$CONFIG" ]; then
  say "Writing $CONFIG (database password generated; the file is readable by you only)"
  mode=new
else
  mode=port
fi
(umask 077; node -e '
    const fs = require("fs");
    const [file, port, user, pw, mode] = process.argv.slice(1);
    let c = {};
    try { c = JSON.parse(fs.readFileSync(file, "utf8")); } catch (e) {}
    if (mode === "port") {
      for (const k of ["database_main", "database_sys", "database_ckpn"])
        if (c[k] && c[k].host === "127.0.0.1") c[k].port = Number(port);
    } else {
      const db = (name) => ({ host: "127.0.0.1", port: Number(port), name, user, password: pw });
      c.server = c.server || { port: 44593, bpr_name: "PT BPR Demo Sejahtera" };
      c.database_main = db("bprzed");
      c.database_sys = db("bprzed_sys");
      c.database_ckpn = { host: "127.0.0.1", port: Number(port), name: "", user, password: pw };
      c.redis = c.redis || { host: "localhost", port: 6379 };
    }
    fs.writeFileSync(file, JSON.stringify(c, null, 2), { mode: 0o600 });
' "$CONFIG" "$(db_port)" "$APP_USER" "$APP_PW" "$mode")
chmod 600 "$CONFIG"
db_client -e "CREATE DATABASE IF NOT EXISTS \`bprzed\` CHARACTER SET utf8mb4;
              CREATE DATABASE IF NOT EXISTS \`bprzed_sys\` CHARACTER SET utf8mb4;"

# The demo bank, loaded once (ROVALT_DEMO_REBUILD=1 loads it anew) and made ready for every
# module's first report (--patch: the schema patch once, the mapping of its cash accounts and a
# fortnight of book entries). New sign-in passwords are printed here once and kept in
# .data/demo-bank-passwords.txt (owner-only).
cd "$ROOT"
demo_args=(--scale "${ROVALT_DEMO_SCALE:-small}" --seed 1)
[ "${ROVALT_DEMO_REBUILD:-0}" = 1 ] && demo_args+=(--rebuild)
"$BUILD_DIR/tools/demo-bank/demo-bank" "${demo_args[@]}" --patch || die "loading the demo bank failed"

PORT="$(node -e 'const c=require(process.argv[1]);let p=Number((c.server||{}).port)||0;if(p===0||p===4545)p=44593;process.stdout.write(String(p))' "$CONFIG")"
cd "$ROOT"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${HEADLESS:-}" != true ]; then
  say "ROVALT is starting in its window (also at http://127.0.0.1:$PORT/; close the window or Ctrl-C to stop)"
  "$BUILD_DIR/src/rovalt" || true
else
  say "ROVALT is starting headless: open http://127.0.0.1:$PORT/ (Ctrl-C to stop)"
  HEADLESS=true "$BUILD_DIR/src/rovalt" || true
fi
