// The update step: makes the customer, liability and deposit forms of a report agree. It adds
// the joint holders that have no customer row and removes the rows whose customer the report
// does not hold, each change with its audit entry. The clearing of the step's older entries,
// the inserts, every entry and every delete are one transaction: a stop or a failure leaves the
// four tables and the log as the last complete run left them.

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "modules/common/audit_service.h"
#include "modules/scv/scv_batch.h"
#include "modules/scv/scv_dn_rules.h"
#include "modules/scv/scv_names.h"
#include "modules/scv/scv_query_generator.h"
#include "modules/scv/scv_steps.h"
#include "pkg/database/cancellable_conn.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/ref_mapping_manager.h"
#include "pkg/utils/strings.h"

namespace rovalt::scv {
namespace {

constexpr size_t kInsertRows = 1000;
constexpr const char* kModul = "SCV";
constexpr const char* kForm = "updateData";
constexpr const char* kStoppedText = "Dihentikan oleh pengguna";

BatchHook g_hook;

void StopIfAsked(const ScvJob& job) {
  if (!job.Stopped()) return;
  job.Record("stopped", 100, kStoppedText);
  throw Error("dibatalkan");
}

// Trimmed text with NUL bytes removed; NULL and a missing column read as "".
std::string Text(const db::Row& row, int index) {
  if (index < 0 || !row[static_cast<size_t>(index)]) return "";
  std::string v = *row[static_cast<size_t>(index)];
  std::erase(v, '\0');
  return std::string(utils::TrimSpace(v));
}

// The first `chars` characters of UTF-8 text (a VARCHAR length counts characters).
void CutChars(std::string& s, size_t chars) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (n++ == chars) {
      s.resize(i);
      return;
    }
  }
}

// The declared character length of each text column of `table` (none: no cut).
std::unordered_map<std::string, size_t> TextLengths(db::Conn& conn, const std::string& schema,
                                                    const std::string& table) {
  std::unordered_map<std::string, size_t> out;
  for (const auto& r : conn.Query("SELECT column_name, character_maximum_length FROM "
                                  "information_schema.columns WHERE table_schema = ? AND "
                                  "table_name = ? AND character_maximum_length IS NOT NULL",
                                  {schema, table})
                           .rows)
    if (r[0] && r[1]) out[utils::Lower(*r[0])] = std::stoull(*r[1]);
  return out;
}

// Adds idx_cif where no index of the table covers cif; a failure leaves the table as it is.
void EnsureIndexes(db::Conn& conn, const std::string& schema, const std::string& prefix) {
  for (const auto& form : kForms) {
    const std::string table = WorkingTable(prefix, form.tmpl);
    try {
      const auto r = conn.Query("SELECT COUNT(*) FROM information_schema.statistics WHERE "
                                "table_schema = ? AND table_name = ? AND column_name = 'cif'",
                                {schema, table});
      if (!r.rows.empty() && r.rows[0][0] && *r.rows[0][0] == "0")
        conn.Exec("ALTER TABLE " + db::QuoteIdent(schema, table) + " ADD INDEX idx_cif (cif)");
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [SCV updateData] index cif {}: {}", table, e.what());
    }
  }
}

// "NOT EXISTS (SELECT 1 FROM <t> x WHERE x.cif = <qualifier>.cif)"
std::string Absent(const std::string& table, const std::string& qualifier) {
  return "NOT EXISTS (SELECT 1 FROM " + table + " x WHERE x.cif = " + qualifier + ".cif)";
}

struct Cleanup {
  std::string table;   // quoted
  std::string name;    // the entries' TableName
  std::string where;   // the rows to remove, columns qualified by `table`
  const char* tipe;
  const char* note_before;  // Keterangan: note_before + key + note_after
  const char* note_after;
  int percent;
  const char* line;  // with one %llu: the rows removed
  const char* label;  // names the clean-up in the step's own lines
};

// The rows about to go are found once, by the clean-up's condition, into a scratch table that
// the entries and the delete both read: the condition reads the whole table, the scratch holds
// only the rows it found. Then the entries, made by the server from the scratch, then the
// delete; a failed search or delete takes its entries back and counts 0. A failed entry write
// ends the run.
uint64_t RunCleanup(const ScvJob& job, db::Conn& conn, const Cleanup& c, const std::string& gone) {
  try {
    conn.Exec("SAVEPOINT scv_cleanup");
  } catch (const std::exception& e) {
    FailStep(job, std::string("Error hapus ") + c.label + ": ", e.what());
  }
  // A temporary table's making and dropping leave the transaction open.
  auto drop_gone = [&] { conn.Exec("DROP TEMPORARY TABLE IF EXISTS " + gone); };
  auto undo = [&](const std::exception& e) {
    StopIfAsked(job);
    ROVALT_LOG("⚠️ [SCV updateData] {}: {}", c.label, e.what());
    // Without the savepoint (a deadlock ends the whole transaction) nothing of the run is left.
    try {
      conn.Exec("ROLLBACK TO SAVEPOINT scv_cleanup");
      drop_gone();
    } catch (const std::exception& again) {
      FailStep(job, std::string("Error hapus ") + c.label + ": ", again.what());
    }
    job.Report(c.percent, CountLine(c.line, 0));
    return uint64_t{0};
  };
  try {
    drop_gone();
    conn.Exec("CREATE TEMPORARY TABLE " + gone + " (PRIMARY KEY (id)) SELECT id, cif FROM " +
              c.table + " WHERE " + c.where);
  } catch (const std::exception& e) {
    return undo(e);
  }
  if (job.audit) {
    const std::string select =
        "SELECT ?, ?, ?, ?, ?, d.cif, ?, ?, d.cif, '', CONCAT(?, d.cif, ?) FROM (SELECT DISTINCT "
        "cif FROM " + gone + " WHERE cif IS NOT NULL AND cif <> '') d";
    try {
      job.audit->LogSelected(job.ctx, conn, select,
                             {std::string(kModul), job.periode, job.prefix, std::string(kForm),
                              c.name, std::string("cif"), std::string(c.tipe),
                              std::string(c.note_before), std::string(c.note_after)},
                             kModul, kForm);
    } catch (const std::exception& e) {
      FailStep(job, std::string("Error audit ") + c.label + ": ", e.what());
    }
  }
  uint64_t removed = 0;
  try {
    removed = conn.Exec("DELETE t FROM " + c.table + " t JOIN " + gone + " g ON g.id = t.id")
                  .affected_rows;
    conn.Exec("RELEASE SAVEPOINT scv_cleanup");
    drop_gone();
  } catch (const std::exception& e) {
    return undo(e);
  }
  job.Report(c.percent, CountLine(c.line, removed));
  return removed;
}

}  // namespace

void SetUpdateDataHookForTest(std::function<void(int cleanup)> hook) { g_hook.Set(std::move(hook)); }

std::string RunUpdateData(const ScvJob& job) {
  if (!job.target || !job.queries || !job.refmap) throw Error("SCV updateData belum disiapkan");
  const service::ReportTarget& target = *job.target;
  if (!IsValidPrefix(job.prefix)) throw Error("Parameter prefixTable tidak valid: " + job.prefix);
  const std::string& rep = target.reporting_name;

  auto conn = job.Acquire();
  job.Report(3, "⚡ Mengoptimalkan index database pelaporan...");
  // Index changes commit by themselves: they come before the transaction.
  EnsureIndexes(**conn, rep, job.prefix);
  StopIfAsked(job);

  const std::string customers = db::QuoteIdent(rep, WorkingTable(job.prefix, kForms[0].tmpl));
  const std::string loans = db::QuoteIdent(rep, WorkingTable(job.prefix, kForms[1].tmpl));
  const std::string accounts = db::QuoteIdent(rep, WorkingTable(job.prefix, kForms[2].tmpl));
  const std::string shares = db::QuoteIdent(rep, WorkingTable(job.prefix, kForms[3].tmpl));
  const std::string gone = db::QuoteIdent(rep, "scv_cleanup_gone");

  db::Tx tx(**conn);
  // The log of a report holds the corrections of its latest run only.
  if (job.audit) {
    try {
      job.audit->ClearByPeriode(job.ctx, **conn, kModul, job.periode, job.prefix);
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [SCV updateData] hapus audit lama: {}", e.what());
    }
  }
  StopIfAsked(job);

  job.Report(8, "🚀 Memulai update data SCV...");
  job.Report(12, "📊 Mengambil missing CIF dari joint account...");
  db::ResultSet missing;
  try {
    missing = (*conn)->Query(job.queries->BuildQueryCheckJoint(target.main_name, rep, job.prefix));
  } catch (const std::exception& e) {
    FailStep(job, "Error query missing CIF: ", e.what());
  }
  StopIfAsked(job);
  const size_t total = missing.rows.size();
  job.Report(20, CountLine("📦 Total missing CIF: %llu", total));

  if (total > 0) {
    // Reloaded only for the holders it codes: a run that adds none reads no mapping.
    try {
      job.refmap->Reload();
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [SCV updateData] reload mapping: {}", e.what());
    }
    // The codes are read in the loaded maps themselves, as DN reads them.
    DnMappings maps;
    maps.loaded = job.refmap;
    const auto identity_values = job.refmap->LoadAllValueOnly("scv_ref_jenis_identitas");
    // A text longer than its column is cut to it rather than failing the whole step.
    std::unordered_map<std::string, size_t> lengths;
    try {
      lengths = TextLengths(**conn, rep, WorkingTable(job.prefix, kForms[0].tmpl));
    } catch (const std::exception& e) {
      FailStep(job, "Error columns missing CIF: ", e.what());
    }
    std::vector<size_t> limits(kDnWidth, std::string::npos);
    for (size_t i = 0; i < kDnWidth; ++i)
      if (const auto it = lengths.find(kDnColumns[i]); it != lengths.end()) limits[i] = it->second;

    auto at = [&](const char* name) { return missing.ColumnIndex(name); };
    if (at("nasabah_id") < 0) FailStep(job, "Error columns missing CIF: ", "kolom nasabah_id tidak ada");
    const int c_id = at("nasabah_id"), c_nama = at("nama_nasabah"), c_jd = at("jenis_debitur"),
              c_no = at("no_id"), c_bhu = at("no_id_badan_hukum_usaha"),
              c_nlpk = at("nama_lengkap_pemegang_kuasa"), c_jipk = at("jenis_id_pemegang_kuasa"),
              c_nipk = at("no_id_pemegang_kuasa"), c_ibu = at("nama_ibu_kandung"),
              c_lahir = at("tgllahir"), c_alamat = at("alamat"), c_kota = at("kota_kab"),
              c_telp = at("telepon");

    const std::vector<std::string_view> columns(std::begin(kDnColumns), std::end(kDnColumns));
    const std::string full = MultiRowInsert(customers, columns, kInsertRows);
    const std::string table_name = WorkingTable(job.prefix, kForms[0].tmpl);
    std::vector<service::AuditAdjustmentEntry> entries;
    std::unordered_set<std::string> taken;
    std::vector<db::Value> params;
    size_t pending = 0, inserted = 0;
    auto flush = [&](const char* what) {
      if (pending == 0) return;
      try {
        (*conn)->Exec(pending == kInsertRows ? full : MultiRowInsert(customers, columns, pending),
                      params);
      } catch (const std::exception& e) {
        FailStep(job, what, e.what());
      }
      inserted += pending;
      pending = 0;
      params.clear();
      const size_t pct = std::min<size_t>(50, 20 + 30 * inserted / total);
      char line[96];
      std::snprintf(line, sizeof(line), "💾 Insert missing CIF %zu/%zu", inserted, total);
      job.Report(static_cast<int>(pct), line);
    };
    for (const auto& r : missing.rows) {
      StopIfAsked(job);
      const std::string key = DnKey(Text(r, c_id));
      // Two core rows of one id would make the second insert fail on the key.
      if (!key.empty() && !taken.insert(key).second) continue;
      const DnSource src{Text(r, c_id),   Text(r, c_nama), Text(r, c_jd),    Text(r, c_no),
                         "",              Text(r, c_bhu),  Text(r, c_nlpk),  Text(r, c_jipk),
                         Text(r, c_nipk), Text(r, c_ibu),  Text(r, c_lahir), Text(r, c_alamat),
                         Text(r, c_kota), Text(r, c_telp)};
      DnRow row = JointHolderRowOf(src, key, maps, identity_values);
      if (limits[2] != std::string::npos) CutChars(*row[2], limits[2]);
      const std::string name = *row[2];
      for (size_t i = 0; i < kDnWidth; ++i) {
        if (!row[i]) {
          params.emplace_back(db::Null{});
          continue;
        }
        if (limits[i] != std::string::npos) CutChars(*row[i], limits[i]);
        params.emplace_back(std::move(*row[i]));
      }
      if (job.audit && !key.empty()) {
        service::AuditAdjustmentEntry e;
        e.modul = kModul;
        e.periode = job.periode;
        e.prefix_table = job.prefix;
        e.form_code = kForm;
        e.table_name = table_name;
        e.record_id = key;
        e.field_name = "cif";
        e.tipe_penyesuaian = "INSERT_MISSING_CIF";
        e.nilai_baru = key;
        e.keterangan = "Auto-insert CIF " + key + " (" + name + ") dari joint account";
        entries.push_back(std::move(e));
      }
      if (++pending == kInsertRows) flush("Error insert missing CIF: ");
    }
    flush("Error insert sisa missing CIF: ");
    if (job.audit) {
      try {
        job.audit->LogBatch(job.ctx, **conn, entries);
      } catch (const std::exception& e) {
        FailStep(job, "Error audit missing CIF: ", e.what());
      }
    }
  }
  StopIfAsked(job);

  job.Report(55, "🗑️ Membersihkan orphan records...");
  const char* no_customer = " (tidak terdaftar di nasabah)";
  const std::string no_deposit = " (tidak memiliki simpanan tunggal maupun joint)";
  uint64_t removed[5] = {0, 0, 0, 0, 0};
  const Cleanup orphans[3] = {
      {shares, WorkingTable(job.prefix, kForms[3].tmpl), Absent(customers, shares),
       "CLEANUP_ORPHAN_SIMPANAN_JOINT", "Hapus data joint CIF ", no_customer,
       60, "🗑️ Hapus orphan simpanan_joint: %llu", "orphan simpanan_joint"},
      {loans, WorkingTable(job.prefix, kForms[1].tmpl), Absent(customers, loans),
       "CLEANUP_ORPHAN_KEWAJIBAN", "Hapus kewajiban CIF ", no_customer, 70,
       "🗑️ Hapus orphan kewajiban: %llu", "orphan kewajiban"},
      {accounts, WorkingTable(job.prefix, kForms[2].tmpl), Absent(customers, accounts),
       "CLEANUP_ORPHAN_SIMPANAN", "Hapus simpanan CIF ", no_customer, 80,
       "🗑️ Hapus orphan simpanan: %llu", "orphan simpanan"},
  };
  for (int i = 0; i < 3; ++i) {
    removed[i] = RunCleanup(job, **conn, orphans[i], gone);
    g_hook.Call(i + 1);
    StopIfAsked(job);
  }

  // A report whose deposit form was never computed keeps its customers and liabilities.
  bool any_deposit = false;
  try {
    const auto r = (*conn)->Query("SELECT EXISTS (SELECT 1 FROM " + accounts +
                                  ") OR EXISTS (SELECT 1 FROM " + shares + ")");
    any_deposit = !r.rows.empty() && r.rows[0][0] && *r.rows[0][0] == "1";
  } catch (const std::exception& e) {
    StopIfAsked(job);
    ROVALT_LOG("⚠️ [SCV updateData] hitung simpanan: {}", e.what());
  }
  if (!any_deposit) {
    job.Report(90, "⚠️ Melewati pembersihan nasabah/kewajiban tanpa simpanan: tabel simpanan "
                   "kosong (proteksi data).");
  } else {
    auto without_deposit = [&](const std::string& q) {
      return Absent(accounts, q) + " AND " + Absent(shares, q);
    };
    const Cleanup bare[2] = {
        {customers, WorkingTable(job.prefix, kForms[0].tmpl), without_deposit(customers),
         "CLEANUP_NASABAH_TANPA_SIMPANAN", "Hapus nasabah CIF ", no_deposit.c_str(), 90,
         "🗑️ Hapus nasabah tanpa simpanan: %llu", "nasabah tanpa simpanan"},
        {loans, WorkingTable(job.prefix, kForms[1].tmpl), without_deposit(loans),
         "CLEANUP_KEWAJIBAN_TANPA_SIMPANAN", "Hapus kewajiban CIF ", no_deposit.c_str(), 95,
         "🗑️ Hapus kewajiban tanpa simpanan: %llu", "kewajiban tanpa simpanan"},
    };
    for (int i = 0; i < 2; ++i) {
      removed[3 + i] = RunCleanup(job, **conn, bare[i], gone);
      g_hook.Call(4 + i);
      StopIfAsked(job);
    }
  }

  try {
    tx.Commit();
  } catch (const std::exception& e) {
    FailStep(job, "Error simpan update data: ", e.what());
  }
  char done[256];
  std::snprintf(done, sizeof(done),
                "✅ Selesai! Missing CIF: %zu | Hapus: Joint=%llu, Kewajiban=%llu, Simpanan=%llu, "
                "Nasabah=%llu, Kewajiban Tanpa Simpanan=%llu",
                total, static_cast<unsigned long long>(removed[0]),
                static_cast<unsigned long long>(removed[1]),
                static_cast<unsigned long long>(removed[2]),
                static_cast<unsigned long long>(removed[3]),
                static_cast<unsigned long long>(removed[4]));
  return done;
}

}  // namespace rovalt::scv
