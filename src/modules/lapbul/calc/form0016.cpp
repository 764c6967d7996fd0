#include "modules/lapbul/calc/form0016.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <tuple>
#include <unordered_map>

#include "modules/lapbul/calc/asset_common.h"
#include "modules/lapbul/calc/form06_cache.h"
#include "modules/lapbul/calc/frame.h"
#include "modules/lapbul/worker_helper.h"
#include "modules/lapbul/worker_service.h"
#include "pkg/database/batch_writer.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/strings.h"

namespace rovalt::lapbul::calc {
namespace {

constexpr const char* kZeros12 = "000000000000";
constexpr const char* kZeros17 = "00000000000000000";
constexpr size_t kBatch = 500;

std::string Trimmed(const std::string& s) { return std::string(utils::TrimSpace(s)); }

std::string Relation(const std::string& r) { return r == "1" || r == "12" ? "12" : "20"; }

// Reads `sql`; a core without the source table or database gives no rows.
void ReadSource(const Job& job, const std::string& sql, const std::vector<db::Value>& args,
                const std::function<void(const db::Row&)>& f) {
  ReadRows(job, sql, args, f, true, "Gagal membaca sumber Form 00_16: ");
}

struct LastMonth {
  std::string npwp, no_telp;
};

// One office's counterparties met so far and its rows not yet written.
struct OfficeRows {
  std::set<std::string> seen;
  std::vector<std::vector<db::Value>> batch;
};

// One office's rows handed to a writer, with the office they are written for.
struct OfficeBatch {
  std::string office;
  std::vector<std::vector<db::Value>> rows;
};

// Writes the offices' batches while the sources are still read: a few writers, each office's
// batches always to the same one, so an office's rows go in the order they were read (a later
// row of one counterparty updates the earlier). At most two batches wait per writer; the first
// failure ends the writing and is thrown by the next Send or by Finish.
class OfficeWriters {
 public:
  OfficeWriters(const Job& job, size_t offices)
      : writers_(std::clamp<size_t>(offices, 1, 4), 2, {},
                 [&job](OfficeBatch& b) { FlushBatchForm0016(job, job.write_table, b.rows, b.office); }) {}
  void Send(size_t office, std::vector<std::vector<db::Value>> rows,
            const std::vector<std::string>& names) {
    writers_.Push(OfficeBatch{names[office], std::move(rows)}, office);
    writers_.ThrowIfFailed();
  }
  void Finish() { writers_.FinishOrThrow(); }

 private:
  db::BatchWriter<OfficeBatch> writers_;
};

}  // namespace

const std::vector<std::string>& Form0016ColumnNames() {
  static const std::vector<std::string> kCols = {
      "flag_detail", "id_pihak_lawan", "alamat", "jenis_identitas", "no_identitas",
      "jenis_kelamin", "nama", "npwp", "kewarganegaraan", "negara", "jenis_kegiatan_usaha",
      "hub_dengan_pelapor", "gol_pihak_lawan", "lembaga_pemeringkat", "peringkat",
      "tgl_pemeringkatan", "tgl_lahir", "kab_kota", "id_group", "nama_group", "no_telp"};
  return kCols;
}

std::string Form0016Identifier(const Form0016Settings& s, const Customer0016& c) {
  if (c.nasabah_id.empty()) return "";
  if (s.id_from_slik && !c.no_cif_slik.empty()) return CleanTextNum(c.no_cif_slik);
  return CleanTextNum(c.nasabah_id);
}

std::vector<db::Value> DeriveForm0016Customer(const Form0016Settings& s, const Customer0016& c,
                                              const std::string& identifier,
                                              const std::string& default_regency,
                                              const std::map<std::string, std::string>& groups) {
  std::string gol = s.gol_from_nasabah && !c.gol.empty() ? c.gol : c.gol_rekening;
  if (gol.empty() && s.fill_ins) gol = "875";
  std::string no_identitas, jenis_identitas, birth;
  db::Value sex = db::Null{};
  if (c.jenis_debitur != "1") {
    no_identitas = CleanTextNum(c.no_id);
    if (no_identitas.empty() && s.fill_ins) no_identitas = kZeros12;
    const std::string core = Trimmed(c.jenis_id), slik = Trimmed(c.slik_jenis_id);
    if (core == "6" && s.konversi_6_4) jenis_identitas = "4";
    else if (s.jenis_id_slik) jenis_identitas = slik.empty() ? "1" : slik;
    else if (core == "4") jenis_identitas = "2";
    else jenis_identitas = core.empty() ? "1" : core;
    if (jenis_identitas != "1" && jenis_identitas != "2" && jenis_identitas != "3" &&
        jenis_identitas != "4")
      jenis_identitas = "1";
    sex = std::string(EqualFold(c.jenis_kelamin, "P") ? "2" : "1");
    birth = c.tgllahir.empty() ? "19000101" : NormalizeDate(c.tgllahir).value_or("");
  } else {
    no_identitas = s.has_pemegang_usaha && !c.no_id_pemegang_usaha.empty()
                       ? CleanTextNum(c.no_id_pemegang_usaha)
                       : CleanTextNum(c.no_id);
    jenis_identitas = "1";
    birth = "19000101";
  }
  std::string npwp = CleanDigitsOnly(c.npwp);
  if (npwp.empty()) npwp = CleanDigitsOnly(c.no_id);
  if (s.fill_ins && npwp.size() < 16) npwp = kZeros17;
  const bool usaha = gol == "600" || gol == "601" || gol == "700" || gol == "701" || gol == "901";
  db::Value rating = db::Null{};
  if (c.tanggal_pemeringkat)
    if (auto d = NormalizeDate(*c.tanggal_pemeringkat)) rating = IsoFromYmd(*d);
  std::string kab = s.kab_from_slik && !c.slik_kota.empty() ? c.slik_kota : c.kota_kab;
  if (kab.empty()) kab = default_regency;
  std::string id_group, nama_group = c.nama_group;
  if (s.group_from_kode)
    if (auto it = groups.find(c.nasabah_id); it != groups.end()) id_group = nama_group = it->second;
  std::string tel = CleanTextNum(c.telpon);
  if (tel.empty()) tel = CleanTextNum(c.hp);
  if (tel.empty()) tel = "0";
  std::string alamat = Trimmed(c.alamat);
  if (alamat.empty()) alamat = "alamat";
  return {std::string("D01"), identifier, CutUtf8(alamat, 150), jenis_identitas, no_identitas,
          sex, Trimmed(c.nama), npwp, std::string("ID"), std::string("ID"),
          std::string(usaha ? "1" : ""), Relation(c.keterkaitan), gol, std::string("9"),
          std::string(), rating, DateValue(birth), kab, id_group, nama_group, CutUtf8(tel, 15)};
}

void FlushBatchForm0016(const Job& job, const std::string& table,
                        const std::vector<std::vector<db::Value>>& rows, const std::string& office) {
  if (rows.empty()) return;
  const auto& cols = Form0016ColumnNames();
  std::string sql = "INSERT INTO " + table + " (";
  std::string group = "(";
  std::string update;
  for (size_t i = 0; i < cols.size(); ++i) {
    sql += (i ? ", " : "") + db::QuoteIdent(cols[i]);
    group += i ? ",?" : "?";
    if (i >= 2)
      update += (update.empty() ? "" : ", ") + db::QuoteIdent(cols[i]) + " = VALUES(" +
                db::QuoteIdent(cols[i]) + ")";
  }
  if (!office.empty()) {
    sql += ", " + db::QuoteIdent(kForm0016OfficeColumn);
    group += ",?";
  }
  group += ")";
  sql += ") VALUES ";
  std::vector<db::Value> args;
  for (size_t r = 0; r < rows.size(); ++r) {
    sql += (r ? "," : "") + group;
    args.insert(args.end(), rows[r].begin(), rows[r].end());
    if (!office.empty()) args.emplace_back(office);
  }
  sql += " ON DUPLICATE KEY UPDATE " + update;
  // Offices running at once meet on the unique key: a deadlock or lock wait is theirs, not the
  // batch's, and the batch is sent again.
  for (int attempt = 0;; ++attempt) {
    try {
      BoundConn c = job.Acquire();
      c->Exec(sql, args);
      return;
    } catch (const db::DbError& e) {
      job.ctx.Check();
      const bool lock = e.code() == db::kErrLockDeadlock || e.code() == db::kErrLockWaitTimeout;
      if (!lock || attempt >= 3) throw Error(std::string("flushBatchForm0016 error: ") + e.what());
      ROVALT_LOG("⚠️ [LAPBUL Form 0016] Batch bentrok kunci ({}), diulang ({}/3)", e.code(),
                 attempt + 1);
    } catch (const std::exception& e) {
      job.ctx.Check();
      throw Error(std::string("flushBatchForm0016 error: ") + e.what());
    }
  }
}

void PrepareForm0016WorkTable(const Job& job, const std::string& schema, const std::string& work_name) {
  BoundConn c = job.Acquire();
  const std::string work = db::QuoteIdent(schema, work_name);
  // A form without the identifier has nothing to key or merge; an office's first write names
  // the missing column.
  if (c->Query("SELECT 1 FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? "
               "AND COLUMN_NAME = 'id_pihak_lawan'",
               {schema, work_name})
          .rows.empty())
    return;
  // The copy takes the form's key on the identifier alone, which would let one office's row
  // overwrite another's.
  const db::ResultSet keys = c->Query(
      "SELECT DISTINCT INDEX_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = ? AND "
      "TABLE_NAME = ? AND NON_UNIQUE = 0 AND INDEX_NAME <> 'PRIMARY'",
      {schema, work_name});
  for (const db::Row& r : keys.rows)
    if (r[0]) c->Exec("ALTER TABLE " + work + " DROP INDEX " + db::QuoteIdent(*r[0]));
  c->Exec("ALTER TABLE " + work + " ADD COLUMN " + db::QuoteIdent(kForm0016OfficeColumn) +
          " VARCHAR(64) NOT NULL DEFAULT '', ADD UNIQUE KEY uk_pihak_lawan_kantor (id_pihak_lawan, " +
          db::QuoteIdent(kForm0016OfficeColumn) + ")");
}

void MergeForm0016Offices(const Job& job, const std::string& schema, const std::string& work_name) {
  const auto& cols = Form0016ColumnNames();
  const std::string work = db::QuoteIdent(schema, work_name);
  const std::string office = db::QuoteIdent(kForm0016OfficeColumn);
  // Per field, the first office's value that is not empty (NULL or ''), else the first office's
  // own: the empty values sort after the others, then by office and id.
  std::string list, merged;
  for (const std::string& c : cols) {
    const std::string q = db::QuoteIdent(c);
    list += (list.empty() ? "" : ", ") + q;
    merged += (merged.empty() ? "" : ", ") +
              (c == "id_pihak_lawan"
                   ? q
                   : "FIRST_VALUE(" + q + ") OVER (PARTITION BY id_pihak_lawan ORDER BY NULLIF(CAST(" +
                         q + " AS CHAR), '') IS NULL, " + office + ", `id`) AS " + q);
  }
  merged += ", ROW_NUMBER() OVER (PARTITION BY id_pihak_lawan ORDER BY " + office + ", `id`) AS urut";
  const std::string scratch = "`kalk_0016_gabung`";
  const std::string met = "`kalk_0016_ganda`";
  BoundConn c = job.Acquire();
  if (c->Query("SELECT 1 FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? "
               "AND COLUMN_NAME = ?",
               {schema, work_name, std::string(kForm0016OfficeColumn)})
          .rows.empty())
    return;  // not prepared (no identifier): nothing to merge
  auto drop_scratch = [&] {
    try {
      c->Exec("DROP TEMPORARY TABLE IF EXISTS " + scratch);
      c->Exec("DROP TEMPORARY TABLE IF EXISTS " + met);
    } catch (const std::exception&) {
      // the connection is gone; its temporary tables with it
    }
  };
  // Only a counterparty several offices met has rows to merge: most have one office's row,
  // which is already what the merge would make of it, and sorting every row once per field
  // cost most of the run. The identifiers are compared as the key compares them.
  c->Exec("DROP TEMPORARY TABLE IF EXISTS " + met);
  c->Exec("CREATE TEMPORARY TABLE " + met + " ENGINE=InnoDB AS SELECT id_pihak_lawan FROM " + work +
          " GROUP BY id_pihak_lawan HAVING COUNT(*) > 1");
  if (c->Query("SELECT 1 FROM " + met + " LIMIT 1").rows.empty()) {
    drop_scratch();
    return;
  }
  const std::string several = " WHERE id_pihak_lawan IN (SELECT id_pihak_lawan FROM " + met + ")";
  c->Exec("DROP TEMPORARY TABLE IF EXISTS " + scratch);
  c->Exec("CREATE TEMPORARY TABLE " + scratch + " ENGINE=InnoDB AS SELECT " + list + " FROM (SELECT " +
          merged + " FROM " + work + several + ") AS m WHERE urut = 1");
  // The work table is the run's own: a failure here fails the run and the form keeps its rows,
  // so the two statements need no transaction of their own.
  try {
    c->Exec("DELETE FROM " + work + several);
    c->Exec("INSERT INTO " + work + " (" + list + ") SELECT " + list + " FROM " + scratch +
            " ORDER BY id_pihak_lawan");
  } catch (...) {
    drop_scratch();
    throw;
  }
  drop_scratch();
}

void CleanUpForm0016(const Job& job, const std::string& table) {
  BoundConn c = job.Acquire();
  // "Equals 0 as a number" without converting texts, which strict mode refuses in an UPDATE: a
  // value is non-zero when its leading number has a non-zero digit.
  const std::string sex = "COALESCE(gol_pihak_lawan, '') NOT IN ('874', '875') OR jenis_kelamin IS NULL OR "
                          "jenis_kelamin NOT REGEXP '^[[:space:]]*[-+]?[0-9]*[.]?[0-9]*[1-9]'";
  const std::string birth = "tgl_lahir IN ('1900-01-01', '19000101') AND COALESCE(gol_pihak_lawan, '') "
                            "NOT IN ('874', '875')";
  const std::string rating = "tgl_pemeringkatan IN ('1899-12-30', '18991230')";
  // One pass for the three: each value's test reads only its own column and the group, which
  // none of them changes.
  c->Exec("UPDATE " + table + " SET jenis_kelamin = IF(" + sex + ", NULL, jenis_kelamin), tgl_lahir = IF(" +
          birth + ", NULL, tgl_lahir), tgl_pemeringkatan = IF(" + rating +
          ", NULL, tgl_pemeringkatan) WHERE (" + sex + ") OR (" + birth + ") OR (" + rating + ")");
}

std::string Form0016LastMonthTable(const std::string& periode, const std::string& prefix) {
  const EndOfMonth eom = ParseEndOfMonth(periode);
  const int year = eom.month == 1 ? eom.year - 1 : eom.year;
  const int month = eom.month == 1 ? 12 : eom.month - 1;
  const std::string p(utils::TrimSpace(periode));
  const std::string kind = prefix.compare(0, p.size(), p) == 0 && prefix.size() > p.size()
                               ? prefix.substr(p.size())
                               : "_0";
  char ym[16];
  std::snprintf(ym, sizeof ym, "%04d%02d", year, month);
  return std::string(ym) + kind + "_lbi_2018_00_16";
}

void HitungForm0016SemuaKantor(const Job& job) {
  const EndOfMonth eom = ParseEndOfMonth(job.periode);
  CheckPrefix(job.prefix);
  if (job.write_table.empty()) throw Error("tabel kerja Form 00_16 belum disiapkan");
  const Target& t = *job.target;
  const std::string& m = t.main_name;
  db::Pool& pool = *t.pool;

  Form0016Settings s;
  if (job.sysparam) {
    s.id_from_slik = IsYa(Setting(job, "APP_SETTING_ID_PIHAK_LAWAN_DARI_NO_CIF_SLIK"), true);
    s.konversi_6_4 = IsYa(Setting(job, "APP_FORM_16_JENIS_ID_KONVERSI_6_KE_4"), true);
    s.jenis_id_slik =
        !EqualFold(utils::TrimSpace(Setting(job, "APP_SETTING_FORM_16_JENIS_ID_DARI_SLIK")), "TIDAK");
    s.gol_from_nasabah = IsYa(Setting(job, "LBI_SETTING_GOL_DEBITUR_DARI_NASABAH"), true);
    s.kab_from_slik = IsYa(Setting(job, "APP_SETTING_KAB_KOTA_FORM_00_16_DARI_FIELD_SLIK"), true);
    std::string manip = Setting(job, "LBI_MANIPULASI_FORM_00_16");
    if (manip.empty()) manip = Setting(job, "LBI_MANIPULASI_FORM_0016");
    s.fill_ins = IsYa(manip, true);
    s.group_from_kode = IsYa(Setting(job, "APP_SETTING_NAMA_GROUP_FORM_00_16_DARI_KODE_KELOMPOK"));
  }
  const std::string metode = Setting(job, "LBI_METODE_PERHITUNGAN");
  const bool gen2 = utils::IsQXBGen2(t.pool, m, {Setting(job, "LBI_VARIAN_QXB"),
                                                 Setting(job, "SYS_KODE_VARIAN_QXB"),
                                                 Setting(job, "OBX_VARIAN_QXB")});
  s.has_pemegang_usaha = CheckColumnExists(job.ctx, pool, m, "nasabah", "no_id_pemegang_usaha");

  // Each office keeps its own counterparties: every office's values go to the merge after the
  // last office, which picks among them by office.
  const std::vector<std::string>& offices = job.run_offices;
  if (offices.empty()) return;
  std::vector<OfficeRows> per(offices.size());
  std::map<std::string, std::string> groups;
  if (CheckColumnExists(job.ctx, pool, m, "kredit", "kode_kelompok_debitur"))
    ReadSource(job,
               "SELECT nasabah_id, MIN(kode_kelompok_debitur) FROM " + db::QuoteIdent(m, "kredit") +
                   " WHERE kode_kelompok_debitur <> '' GROUP BY nasabah_id",
               {}, [&](const db::Row& r) {
                 if (r[0] && r[1]) groups[*r[0]] = *r[1];
               });
  std::string regency;
  {
    const std::string f00 = job.prefix + "_lbi_2018_00";
    const bool by_id = CheckColumnExists(job.ctx, pool, t.reporting_name, f00, "id");
    ReadSource(job,
               "SELECT dati_II_bpr FROM " + db::QuoteIdent(t.reporting_name, f00) +
                   (by_id ? " ORDER BY id" : "") + " LIMIT 1",
               {}, [&](const db::Row& r) { regency = Trimmed(Cell(r, 0)); });
    if (regency.empty()) regency = "9999";
  }

  // A row's offices: its own office code, or the offices its code maps to. One derived table of
  // (code, office number) pairs, each pair once, so a row meets each of its offices once and the
  // server compares the codes as it compares them everywhere else.
  const std::string kantor = db::QuoteIdent(m, "app_kode_kantor");
  std::string listed;
  std::vector<db::Value> listed_args;
  for (size_t i = 0; i < offices.size(); ++i) {
    listed += i ? " UNION ALL SELECT ?, ?" : "SELECT ? AS kantor, ? AS urut";
    listed_args.emplace_back(offices[i]);
    listed_args.emplace_back(static_cast<int64_t>(i));
  }
  const std::string office_map = "(SELECT x.kantor AS kode, x.urut FROM (" + listed + ") x UNION SELECT "
                                 "k.kode_kantor, x.urut FROM " + kantor + " k JOIN (" + listed +
                                 ") x ON k.sandi_cabang = x.kantor)";
  std::vector<db::Value> office_args = listed_args;
  office_args.insert(office_args.end(), listed_args.begin(), listed_args.end());
  // The office number a row ends with, as read.
  auto office_at = [&](const db::Row& r) -> OfficeRows* {
    if (r.empty() || !r.back()) return nullptr;
    const size_t i = static_cast<size_t>(std::stoull(*r.back()));
    return i < per.size() ? &per[i] : nullptr;
  };
  OfficeWriters writers(job, offices.size());
  auto add = [&](OfficeRows& o, std::vector<db::Value> row) {
    o.batch.push_back(std::move(row));
    if (o.batch.size() >= kBatch) writers.Send(static_cast<size_t>(&o - per.data()), std::move(o.batch), offices);
  };
  auto flush_all = [&] {
    for (size_t i = 0; i < per.size(); ++i)
      if (!per[i].batch.empty()) writers.Send(i, std::move(per[i].batch), offices);
  };
  auto nas = [&](const std::vector<std::string>& cols, const char* fallback) {
    return ColumnOrConst(job, m, "nasabah", "n", cols, fallback);
  };
  const std::string nas_office = nas({"kode_kantor"}, "");
  const std::string customer_cols =
      "n.nasabah_id, COALESCE(" + nas({"no_cif_slik"}, "''") + ", ''), COALESCE(" +
      nas({"slik_jenis_id"}, "''") + ", ''), COALESCE(" + nas({"no_id"}, "''") + ", ''), COALESCE(" +
      nas({"jenis_kelamin"}, "''") + ", ''), COALESCE(LEFT(" + nas({"nama_nasabah"}, "''") +
      ", 50), ''), COALESCE(" + nas({"npwp"}, "''") + ", ''), " + nas({"tanggal_pemeringkat"}, "NULL") +
      ", COALESCE(" + nas({"tgllahir"}, "''") + ", ''), COALESCE(" + nas({"slik_kode_kota_kab"}, "''") +
      ", ''), COALESCE(" + nas({"nama_group_debitur"}, "''") + ", ''), COALESCE(LEFT(" +
      nas({"alamat"}, "''") + ", 150), ''), COALESCE(" + nas({"no_id_pemegang_usaha"}, "''") +
      ", ''), COALESCE(" + nas({"gol_debitur", "slik_kode_gol_debitur"}, "''") + ", ''), COALESCE(" +
      nas({"telpon"}, "''") + ", ''), COALESCE(" + nas({"hp"}, "''") + ", ''), COALESCE(" +
      nas({"jenis_id"}, "NULL") + ", '1'), COALESCE(" + nas({"kota_kab"}, "''") + ", ''), COALESCE(" +
      nas({"jenis_debitur"}, "NULL") + ", '0')";

  auto take_customer = [&](const db::Row& r) {
    OfficeRows* o = office_at(r);
    if (!o) return;
    Customer0016 c;
    c.nasabah_id = Cell(r, 0);
    c.no_cif_slik = Cell(r, 1);
    c.slik_jenis_id = Cell(r, 2);
    c.no_id = Cell(r, 3);
    c.jenis_kelamin = Cell(r, 4);
    c.nama = Cell(r, 5);
    c.npwp = Cell(r, 6);
    if (r.size() > 7 && r[7]) c.tanggal_pemeringkat = *r[7];
    c.tgllahir = Cell(r, 8);
    c.slik_kota = Cell(r, 9);
    c.nama_group = Cell(r, 10);
    c.alamat = Cell(r, 11);
    c.no_id_pemegang_usaha = Cell(r, 12);
    c.gol = Cell(r, 13);
    c.telpon = Cell(r, 14);
    c.hp = Cell(r, 15);
    c.jenis_id = Cell(r, 16);
    c.kota_kab = Cell(r, 17);
    c.jenis_debitur = Cell(r, 18);
    c.keterkaitan = Cell(r, 19);
    c.gol_rekening = Cell(r, 20);
    const std::string id = Form0016Identifier(s, c);
    if (id.empty() || !o->seen.insert(id).second) return;
    add(*o, DeriveForm0016Customer(s, c, id, regency, groups));
  };
  for (const char* kind : {"tabung", "deposito", "kredit"}) {
    const std::string k = kind;
    std::string source, source_db, source_name;
    std::vector<db::Value> args;
    if (gen2) {
      source_db = m;
      source_name = k + "_history";
    } else {
      source_db = SnapshotDb(t, metode);
      source_name = k + "_" + eom.yymmdd;
    }
    source = db::QuoteIdent(source_db, source_name);
    std::string where = gen2 ? "h.tanggal = ?" : "1 = 1";
    if (gen2) args.push_back(eom.iso);
    if (k == "kredit") {
      if (CheckColumnExists(job.ctx, pool, source_db, source_name, "saldo_bank"))
        where += " AND h.saldo_bank > 0";
      else if (CheckColumnExists(job.ctx, pool, source_db, source_name, "baki_debet"))
        where += " AND h.baki_debet > 0";
    } else {
      where += " AND h.saldo_akhir > 0";
    }
    const std::string office_of =
        nas_office.empty() ? ColumnOrConst(job, m, k, "a", {"kode_kantor"}, "NULL")
                           : nas_office;
    std::string account_group;
    if (k == "kredit") {
      const std::string bi = ColumnOrConst(job, m, k, "a", {"bi_gol_debitur"}, "NULL");
      const std::string gd = ColumnOrConst(job, m, k, "a", {"gol_debitur"}, "NULL");
      account_group = "COALESCE(NULLIF(" + bi + ", ''), " + gd + ", '')";
    } else {
      account_group = "COALESCE(" + ColumnOrConst(job, m, k, "a", {"kode_bi_pemilik"}, "NULL") +
                      ", '')";
    }
    // Read from the month end's rows in account order, which the date index of the history (the
    // snapshot's key) already holds: the server then sorts nothing, where starting from the
    // customers it gathered every joined row into a temporary table on disk and sorted it. Only
    // each office's own sequence matters (its first row of a counterparty stands), and an
    // office meets an account once, so the offices of one account need no order among them.
    // A history without a date index is left to the server's own plan: read first, it would be
    // scanned whole.
    bool by_date = !gen2;
    if (gen2) {
      BoundConn c = job.Acquire();
      by_date = !c->Query("SELECT 1 FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = ? AND "
                          "TABLE_NAME = ? AND SEQ_IN_INDEX = 1 AND COLUMN_NAME = 'tanggal' LIMIT 1",
                          {source_db, source_name})
                     .rows.empty();
    }
    const std::string sql =
        std::string(by_date ? "SELECT STRAIGHT_JOIN " : "SELECT ") + customer_cols + ", COALESCE(" +
        ColumnOrConst(job, m, k, "a", {"kode_keterkaitan"}, "NULL") + ", '20'), " +
        account_group + ", o.urut FROM " + source + " h JOIN " + db::QuoteIdent(m, k) +
        " a ON h.no_rekening = a.no_rekening JOIN " + db::QuoteIdent(m, "nasabah") +
        " n ON a.nasabah_id = n.nasabah_id JOIN " + office_map + " o ON " + office_of +
        " = o.kode WHERE " + where + " ORDER BY h.no_rekening";
    std::vector<db::Value> all = office_args;
    all.insert(all.end(), args.begin(), args.end());
    ReadSource(job, sql, all, take_customer);
  }
  flush_all();

  // Last month's tax numbers and telephones of the same kind of report fill what a bank lacks.
  const std::string last_table = Form0016LastMonthTable(job.periode, job.prefix);
  std::unordered_map<std::string, LastMonth> last;
  ReadSource(job,
             "SELECT id_pihak_lawan, COALESCE(npwp, ''), COALESCE(no_telp, '') FROM " +
                 db::QuoteIdent(t.reporting_name, last_table),
             {}, [&](const db::Row& r) {
               if (r[0]) last.emplace(*r[0], LastMonth{Cell(r, 1), Cell(r, 2)});
             });

  for (const auto& [master, trans, extra] :
       {std::tuple<const char*, const char*, bool>{"aba", "abatrans", false},
        std::tuple<const char*, const char*, bool>{"abp", "abptrans", true}}) {
    auto col = [&, master = master](const std::vector<std::string>& cols, const char* fallback) {
      return ColumnOrConst(job, m, master, "b", cols, fallback);
    };
    auto balance = [&, trans = trans](const char* c) {
      const std::string x = ColumnOrConst(job, m, trans, "t", {c}, "");
      if (x.empty()) return std::string("0");
      return "SUM(CASE WHEN FLOOR(t.my_kode_trans/100) = 1 THEN " + x +
             " ELSE 0 END) - SUM(CASE WHEN FLOOR(t.my_kode_trans/100) = 2 THEN " + x + " ELSE 0 END)";
    };
    std::string having = "(" + balance("giro_pokok") + ") > 0 OR (" + balance("tab_pokok") +
                         ") > 0 OR (" + balance("dep_pokok") + ") > 0";
    if (extra) having += " OR (" + balance("kre_pokok") + ") > 0";
    const std::string office_of = col({"kode_kantor"}, "NULL");
    const std::string sql =
        "SELECT MAX(" + col({"npwp"}, "''") + "), MAX(" + col({"no_tlp", "no_telp"}, "''") +
        "), MAX(b.sandi_bank), MAX(LEFT(b.sandi_bpr, 6)), MAX(LEFT(" + col({"nama_bank"}, "''") +
        ", 50)), MAX(" + col({"lokasi_bank"}, "''") + "), MAX(" + col({"alamat"}, "''") +
        "), MAX(COALESCE(" + col({"keterkaitan"}, "NULL") + ", '20')), MAX(COALESCE(" +
        col({"jenis_bank"}, "NULL") + ", '600')), o.urut FROM " + db::QuoteIdent(m, master) +
        " b JOIN " + db::QuoteIdent(m, trans) + " t ON b.no_rekening = t.no_rekening JOIN " + office_map +
        " o ON " + office_of + " = o.kode WHERE t.tgl_trans <= ? GROUP BY o.urut, b.sandi_bank, "
        "b.sandi_bpr HAVING " + having + " ORDER BY o.urut, MAX(b.sandi_bank), MAX(b.sandi_bpr)";
    std::vector<db::Value> all = office_args;
    all.emplace_back(eom.iso);
    ReadSource(job, sql, all, [&](const db::Row& r) {
      OfficeRows* o = office_at(r);
      if (!o) return;
      std::string id = Trimmed(Cell(r, 2));
      if (id.empty()) id = Trimmed(Cell(r, 3));
      if (id.empty() || !o->seen.insert(id).second) return;
      const LastMonth* before = nullptr;
      if (auto it = last.find(id); it != last.end()) before = &it->second;
      std::string npwp = Cell(r, 0);
      if (npwp.empty() && before) npwp = before->npwp;
      npwp = CleanDigitsOnly(npwp);
      if (npwp.empty()) npwp = kZeros17;
      std::string tel;
      if (!Cell(r, 1).empty()) tel = CleanTextNum(Cell(r, 1));
      else if (before) tel = before->no_telp;
      if (tel.empty()) tel = "0";
      std::string gol = Cell(r, 8);
      if (gol.empty()) gol = "600";
      std::string alamat = Trimmed(Cell(r, 6));
      if (alamat.empty()) alamat = "alamat";
      add(*o, {std::string("D01"), id, alamat, std::string(), std::string(), db::Null{},
                       CutUtf8(Trimmed(Cell(r, 4)), 50), npwp, std::string("ID"), std::string("ID"),
                       std::string(gol == "600" || gol == "700" ? "1" : "2"), Relation(Cell(r, 7)),
                       gol, std::string("9"), std::string(), db::Null{}, std::string("1900-01-01"),
                    Cell(r, 5), std::string(), std::string(), CutUtf8(tel, 15)});
    });
  }
  flush_all();
  writers.Finish();
}

}  // namespace rovalt::lapbul::calc
