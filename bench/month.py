# Driver of bench/month.sh: one reporting month through the server's routes as the report
# dialogs call them, twice (the first run on the freshly loaded bank, then the rerun), each step
# followed through its progress route to "done". After each step that writes tables, its floor:
# the server copying the same rows set-based (CREATE TABLE <scratch> LIKE <t>; INSERT INTO
# <scratch> SELECT * FROM <t> for every table the step wrote), three rounds, on one client
# connection timed by the server's own clock so no client start is counted on either side.
# The tables a step wrote are those of the bank and its reporting database whose rows changed
# since the step started (information_schema's UPDATE_TIME), or that it made anew and InnoDB
# holds no write time for yet (CREATE TABLE ... SELECT leaves UPDATE_TIME empty); whole seconds:
# each step starts in a second after the last write before it, outside its time. A new index
# renews a table's CREATE_TIME and writes no row: the first OBOX form adds its own to the core
# histories, and counting those would copy tens of millions of rows it never wrote. The shared
# bookkeeping tables every step appends a few rows to (the audit trail, the job register, the
# report register) are left out: copying them whole would give each step a floor it does not have.
# Given the server's process id, also each step's peak memory growth and the server's RSS after
# each month once it has gone idle (it trims freed memory then); ROVALT_MONTH_ROUNDS months
# (2 by default) in the one server, and with three or more the check that memory comes back: RSS
# after the third month within 64 MiB of after the first, PerhitunganSlik growing at most 128 MiB.
# ROVALT_MONTH_FLOORS=0 leaves the floors out (a memory run that needs no ratios).
#
#   month.py URL DIGEST MAIN_DB SCALE [SERVER_PID]   (the database account in ROVALT_TEST_DB_*)
import json
import os
import statistics
import subprocess
import sys
import time
import urllib.request

URL, DIGEST, DB, SCALE = sys.argv[1:5]
PID = sys.argv[5] if len(sys.argv) > 5 else ""
ROUNDS = int(os.environ.get("ROVALT_MONTH_ROUNDS", "2"))
FLOORS = os.environ.get("ROVALT_MONTH_FLOORS", "1") != "0"
RSS_BACK = 64.0                                # MiB: after the third month within this of the first
STEP_GROWTH = {"SLIK PerhitunganSlik": 128.0}  # MiB of peak growth at most, on the large bank
REP = DB + "_pelaporan"
MYSQL = ["mariadb", "--protocol=tcp", "-h", os.environ["ROVALT_TEST_DB_HOST"],
         "-P", os.environ["ROVALT_TEST_DB_PORT"], "-u", os.environ["ROVALT_TEST_DB_USER"],
         "-p" + os.environ["ROVALT_TEST_DB_PASSWORD"], "-N", "-B"]
FACTOR = 5.0                                   # each step at most this many times its floor
TOTAL = {"first run": 120.0, "rerun": 75.0}        # the month's targets on the large bank
TOKEN = ""


def kib(key):
    with open("/proc/%s/status" % PID) as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def reset_peak():
    """Makes the server's peak (VmHWM) its present RSS, so the next peak is the next step's own."""
    with open("/proc/%s/clear_refs" % PID, "w") as f:
        f.write("5")


def idle_rss():
    """The server's RSS in MiB once it has trimmed: unchanged for a second, at least 2 s idle."""
    start = time.time()
    last, since = kib("VmRSS"), time.time()
    while time.time() - start < 2 or time.time() - since < 1:
        time.sleep(0.1)
        now = kib("VmRSS")
        if now != last:
            last, since = now, time.time()
        if time.time() - start > 60:
            break
    return last / 1024.0


def call(method, path, body=None, timeout=7200):
    data = None if body is None else (body if isinstance(body, str) else json.dumps(body)).encode()
    req = urllib.request.Request(URL + path, data=data, method=method)
    req.add_header("Content-Type", "application/json")
    if TOKEN:
        req.add_header("Authorization", "Bearer " + TOKEN)
    try:
        with urllib.request.urlopen(req, timeout=timeout) as r:
            return r.status, r.read()
    except urllib.error.HTTPError as e:
        return e.code, e.read()


def jcall(method, path, body=None):
    status, raw = call(method, path, body)
    try:
        return status, json.loads(raw)
    except ValueError:
        return status, {"raw": raw[:300].decode("utf-8", "replace")}


def sql(text):
    out = subprocess.run(MYSQL, input=text, capture_output=True, text=True)
    if out.returncode != 0:
        raise RuntimeError("mariadb: " + out.stderr.strip())
    return [line.split("\t") for line in out.stdout.splitlines() if line]


def q(name):
    return "`" + name.replace("`", "``") + "`"


def core_tables():
    """The bank's own tables as they stand, to tell a table a step made from one it re-indexed."""
    return {t for (t,) in sql("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%s'" % DB)}


def written_since(start, core_before):
    # An index made on a core table rebuilds it: CREATE_TIME renewed and UPDATE_TIME emptied, no
    # row written. So in the bank's own database a table counts as made anew only when it was not
    # there before the step; the reporting database's tables are rebuilt whole by the steps.
    rows = sql("SELECT TABLE_SCHEMA, TABLE_NAME, COALESCE(TABLE_ROWS, 0), UPDATE_TIME IS NULL "
               "FROM information_schema.TABLES "
               "WHERE TABLE_SCHEMA IN ('%s', '%s') AND TABLE_TYPE = 'BASE TABLE' "
               "AND TABLE_NAME NOT LIKE 'bench\\_floor%%' "
               "AND TABLE_NAME NOT IN ('sys_audit_adjustment', 'sys_job_run', 'status_pelaporan') "
               "AND (UPDATE_TIME >= FROM_UNIXTIME(%d) "
               "OR (UPDATE_TIME IS NULL AND CREATE_TIME >= FROM_UNIXTIME(%d)))" % (DB, REP, int(start), int(start)))
    return [(s, t, int(n)) for s, t, n, made in rows
            if made == "0" or s == REP or t not in core_before]


def after_last_write():
    """Waits for the second after the schemas' last write, so a step's writes are its own."""
    last = sql("SELECT COALESCE(UNIX_TIMESTAMP(MAX(GREATEST(COALESCE(UPDATE_TIME, '1970-01-02'), "
               "COALESCE(CREATE_TIME, '1970-01-02')))), 0) FROM information_schema.TABLES "
               "WHERE TABLE_SCHEMA IN ('%s', '%s')" % (DB, REP))[0][0]
    while int(time.time()) <= int(float(last)):
        time.sleep(0.02)


def floor_once(tables):
    """Seconds the server takes to copy every table's rows into an empty copy of it."""
    parts, drops = [], []
    for i, (schema, table, _) in enumerate(tables):
        scratch = "%s.%s" % (q(schema), q("bench_floor_%d" % i))
        parts.append("DROP TABLE IF EXISTS %s; CREATE TABLE %s LIKE %s.%s;" % (scratch, scratch, q(schema), q(table)))
        drops.append("DROP TABLE %s;" % scratch)
    parts.append("SELECT UNIX_TIMESTAMP(NOW(6));")
    for i, (schema, table, _) in enumerate(tables):
        parts.append("INSERT INTO %s.%s SELECT * FROM %s.%s;" % (q(schema), q("bench_floor_%d" % i), q(schema), q(table)))
    parts.append("SELECT UNIX_TIMESTAMP(NOW(6));")
    parts.extend(drops)
    marks = sql("\n".join(parts))
    return float(marks[-1][0]) - float(marks[0][0])


def run_step(module, key, periode, prefix, extra=""):
    step = "/api/%s/hitung/%s" % (module, key)
    _, started = jcall("POST", "%s/hitung?periode=%s&prefixTable=%s%s" % (step, periode, prefix, extra), "")
    if not started.get("success", False):
        raise RuntimeError("%s %s did not start: %s" % (module, key, started))
    while True:
        _, p = jcall("GET", step + "/progress?wait=1000")
        status = p.get("status", "")
        if status == "done":
            return
        if status != "processing":
            raise RuntimeError("%s %s ended %s: %s" % (module, key, status, p))


def files(path, body):
    status, raw = call("POST", path, body)
    if status != 200:
        raise RuntimeError("%s: HTTP %d %s" % (path, status, raw[:300]))


def tks():
    _, loaded = jcall("GET", "/api/tks/laporan/20251231")
    _, saved = jcall("POST", "/api/tks/laporan", loaded["data"])
    _, paper = jcall("GET", "/api/tks/rasio-workpaper?periode=20251231")
    _, kept = jcall("POST", "/api/tks/rasio-workpaper/save", paper["data"])
    if not saved.get("success", False) or not kept.get("success", False):
        raise RuntimeError("tks save: %s %s" % (saved, kept))
    files("/api/tks/generate-txt", {"periode": "20251231", "targetModule": "ALL"})


LAPBUL_FORMS = ["01", "011", "02", "03", "04", "05", "06", "061", "07", "08", "09", "09_1", "10", "11",
                "12", "13", "14", "14_1", "15", "16", "17", "18", "19", "0007", "0008", "0015",
                "0016", "0017", "0018"]
OBOX_FORMS = ["cr006", "cr007", "cr008", "cr009", "op001", "op002", "op003", "lq003", "lq004", "lq005",
              "lq006"]
SLIK = ("202512", "202512_0", "&hitungDebius=YA")
LAPBUL = ("202512", "202512_0")
OBOX = ("20251231", "20251231_0")
SCV = ("202512", "202512_0")
FILE_BODY = {"periode": "202512", "prefixTable": "202512_0"}

# The month in the order the dialogs run it: (label, action); each action a step to its end.
MONTH = [("SLIK " + k, (lambda k=k: run_step("slik", k, *SLIK)))
         for k in ("TablePrep", "UpdateDefault", "PerhitunganSlik", "UpdateData")]
MONTH.append(("SLIK files", lambda: files("/api/slik/generate-txt-folder", FILE_BODY)))
MONTH += [("LAPBUL " + k, (lambda k=k: run_step("lapbul", k, *LAPBUL))) for k in LAPBUL_FORMS + ["updateData"]]
MONTH.append(("LAPBUL files", lambda: files("/api/lapbul/generate-txt-folder", dict(FILE_BODY, jenisLaporan="0"))))
MONTH.append(("TKS report and files", tks))
MONTH += [("OBOX " + k, (lambda k=k: run_step("obox", k, *OBOX))) for k in OBOX_FORMS + ["updateData"]]
MONTH.append(("OBOX package", lambda: files("/api/obox/generate-txt-folder",
                                            {"periode": "20251231", "prefixTable": "20251231_0",
                                             "jenisLaporan": "0", "noSurat": "", "kodeSurat": ""})))
MONTH += [("SCV " + k, (lambda k=k: run_step("scv", k, *SCV))) for k in ("DN", "DK", "DS", "updateData")]
MONTH.append(("SCV files", lambda: files("/api/scv/generate-txt-folder", FILE_BODY)))


# ROVALT_MONTH_STEPS="LAPBUL 06,LAPBUL 11" runs only the steps so labelled (a form's own profile on a
# bank whose month has run before); every step by default.
ONLY = [x.strip() for x in os.environ.get("ROVALT_MONTH_STEPS", "").split(",") if x.strip()]
if ONLY:
    MONTH = [(label, action) for label, action in MONTH if label in ONLY]


def sign_in_and_create():
    global TOKEN
    _, r = jcall("POST", "/api/auth/login", {"username": "ADMIN", "password": DIGEST})
    TOKEN = r["responseData"][0]["token"]
    for module, body in (("slik", {"tahun": 2025, "bulan": "12", "jenis_pelaporan": "0", "kode_laporan": "SLIK",
                                   "duplikasi_data": "tidak"}),
                         ("lapbul", {"tahun": "2025", "bulan": "12", "jenis_pelaporan": "0", "nomor_surat": "",
                                     "duplikasi_data": "tidak"}),
                         ("obox", {"tahun": "2025", "bulan": "12", "tanggal": "31"}),
                         ("scv", {"tahun": "2025", "bulan": "12"})):
        _, made = jcall("POST", "/api/%s/create-laporan" % module, body)
        if made.get("responseCode") != "00" and "sudah ada" not in made.get("responseMessage", ""):
            raise RuntimeError("%s create-laporan: %s" % (module, made))


def month(run):
    print("== %s (%s bank %s)" % (run, SCALE, DB), flush=True)
    print("%-24s %9s %9s %9s %7s %9s  %s" % ("step", "time s", "floor s", "floor min", "ratio", "peak MiB",
                                            "rows written, estimated (tables)"))
    total = floor_total = 0.0
    missed = []
    growth = {}
    for label, action in MONTH:
        after_last_write()
        if PID:
            reset_peak()
            rss0 = kib("VmRSS")
        core_before = core_tables()
        start = time.time()
        action()
        took = time.time() - start
        total += took
        peak = "%9s" % "-"
        if PID:
            growth[label] = (kib("VmHWM") - rss0) / 1024.0
            peak = "%+9.1f" % growth[label]
        tables = written_since(start, core_before)
        if not tables or not FLOORS:
            why = "no table written since it started" if not tables else "floors left out"
            print("%-24s %9.3f %9s %9s %7s %s  %s" % (label, took, "-", "-", "-", peak, why), flush=True)
            continue
        floors = [floor_once(tables) for _ in range(3)]
        med = statistics.median(floors)
        floor_total += med
        ratio = took / max(med, 1e-6)
        mark = "met" if ratio <= FACTOR else "missed"
        if mark == "missed":
            missed.append(label)
        print("%-24s %9.3f %9.3f %9.3f %6.1fx %s  %d (%d) %s" % (label, took, med, min(floors), ratio, peak,
                                                                sum(t[2] for t in tables), len(tables), mark),
              flush=True)
    limit = TOTAL["first run" if run == "first run" else "rerun"]
    scope = "" if SCALE == "large" else " (the target is the large bank's)"
    print("%s: %.1f s in all, floors %.1f s; target <= %.0f s%s: %s" %
          (run, total, floor_total, limit, scope, "met" if total <= limit else "missed"))
    if FLOORS:
        print("%s: steps within %.0fx their floor%s: %s" %
              (run, FACTOR, scope, "met" if not missed else "missed (" + ", ".join(missed) + ")"), flush=True)
    rss = idle_rss() if PID else None
    if rss is not None:
        print("%s: server RSS once idle %.1f MiB" % (run, rss), flush=True)
    return total, rss, growth


sign_in_and_create()
if PID:
    print("server RSS before the first month, idle: %.1f MiB" % idle_rss())
runs = [month("first run" if i == 0 else "rerun" if i == 1 else "rerun %d" % i) for i in range(ROUNDS)]
print("== month: " + ", ".join("%s %.1f s" % ("first run" if i == 0 else "rerun" if i == 1 else "rerun %d" % i, t)
                              for i, (t, _, _) in enumerate(runs)))
scope = "" if SCALE == "large" else " (the bounds are the large bank's)"
if PID and len(runs) >= 3:
    first, third = runs[0][1], runs[2][1]
    print("RSS after the first month %.1f MiB, after the third %.1f MiB: %+.1f MiB (target <= %.0f MiB)%s: %s" %
          (first, third, third - first, RSS_BACK, scope, "met" if third - first <= RSS_BACK else "missed"))
if PID:
    for label, bound in STEP_GROWTH.items():
        figures = [g[label] for _, _, g in runs if label in g]
        if not figures:
            continue  # a run of chosen steps without it
        print("%s peak growth: min %.1f, median %.1f, max %.1f MiB over %d months (target <= %.0f MiB)%s: %s" %
              (label, min(figures), statistics.median(figures), max(figures), len(figures), bound, scope,
               "met" if max(figures) <= bound else "missed"))
