// The master tables: existence, creation and seeding, the column upgrades of master and report
// tables, and the bank code of last resort.
#include <string>
#include <vector>

#include "modules/rbb/rbb_catalog.h"
#include "modules/rbb/rbb_service.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::rbb {
namespace {

// Reads a missing cell and a NULL alike as empty text. For a COUNT that makes std::stoll throw,
// and the callers here catch that as a failed query.
std::string Cell(const db::Row& row, size_t i) {
  return i < row.size() && row[i] ? *row[i] : std::string();
}

// The masters that may be emptied and refilled although they hold rows; EnsureMasterTables leaves
// the others alone once they have a row.
bool IsNarrativeMaster(std::string_view t) {
  return t == "rbb_0100" || t == "rbb_0200" || t == "rbb_0500" || t == "reb_0200";
}

// Expects trimmed, lowercased text. The first three must match whole, while "contoh" counts as a
// prefix: "contoh visi" is a placeholder, "misi 2 tambahan" is not. Empty text is not one either.
bool IsPlaceholderUraian(const std::string& lowered) {
  return lowered == "uraian" || lowered == "misi 2" || lowered == "uraian 1" ||
         lowered.rfind("contoh", 0) == 0;
}

// Statement failures of an upgrade leave the table as it was; the next use reads it anyway.
void TryExec(db::Pool& pool, const std::string& sql, const std::vector<db::Value>& args = {}) {
  try {
    pool.Exec(sql, args);
  } catch (const std::exception&) {
  }
}

// Brings one existing table up to the columns the code uses. The raw schema and table names are
// bound as values in the information_schema lookups; the quoted name in q_ goes into the ALTER and
// UPDATE text, where nothing can be bound.
class SchemaUpgrade {
 public:
  SchemaUpgrade(db::Pool& pool, std::string schema, std::string table, std::string qualified)
      : pool_(pool), schema_(std::move(schema)), table_(std::move(table)), q_(std::move(qualified)) {}

  bool HasColumn(const std::string& column) {
    try {
      auto rs = pool_.Query(
          "SELECT COUNT(*) FROM information_schema.columns "
          "WHERE table_schema = ? AND table_name = ? AND column_name = ?",
          {schema_, table_, column});
      return !rs.rows.empty() && std::stoll(Cell(rs.rows[0], 0)) > 0;
    } catch (const std::exception&) {
      // A failed lookup reads as "column missing". AddIfMissing then tries the ALTER anyway, and
      // if the column does exist the duplicate is refused and TryExec swallows the error.
      return false;
    }
  }
  void AddIfMissing(const std::string& column, const std::string& definition) {
    if (!HasColumn(column)) TryExec(pool_, "ALTER TABLE " + q_ + " ADD COLUMN " + column + " " + definition);
  }
  // Fills `target` from an older column where it is still empty.
  void CopyLegacyText(const std::string& legacy, const std::string& target) {
    if (!HasColumn(legacy)) return;
    // Rows that already hold text are left out by the WHERE, so a repeated run does not overwrite
    // them. A target of '' with a legacy value of 'A' becomes 'A'.
    TryExec(pool_, "UPDATE " + q_ + " SET " + target + " = COALESCE(NULLIF(" + target + ", ''), " +
                       legacy + ") WHERE (" + target + " IS NULL OR " + target + " = '') AND " +
                       legacy + " IS NOT NULL");
  }

  // Takes the master's own name, also when the table is a report's prefixed copy. A base without a
  // branch needs no upgrade and passes through untouched.
  void Run(std::string_view base) {
    if (base == "rbb_0630") {
      AddIfMissing("baki_debet_nov_persen", "DECIMAL(10,2) DEFAULT 0 AFTER baki_debet_nov");
    } else if (base == "rbb_0700") {
      AddIfMissing("proyeksi_jun", "DECIMAL(20,2) DEFAULT 0 AFTER kinerja_proyeksi_des_prev");
      AddIfMissing("proyeksi_des_next1", "DECIMAL(20,2) DEFAULT 0");
      AddIfMissing("proyeksi_des_next2", "DECIMAL(20,2) DEFAULT 0");
    } else if (base == "rbb_0810") {
      TargetWaktuAsText();
    } else if (base == "rbb_0900") {
      // The order matters: each AFTER names a column that the step before may just have added, and
      // the copies below need their target columns in place.
      AddIfMissing("manfaat_bpr", "TEXT AFTER waktu_pelaksanaan");
      AddIfMissing("manfaat_nasabah", "TEXT AFTER manfaat_bpr");
      AddIfMissing("biaya_capex", "DECIMAL(20,2) DEFAULT 0 AFTER manfaat_nasabah");
      AddIfMissing("biaya_opex", "DECIMAL(20,2) DEFAULT 0 AFTER biaya_capex");
      CopyLegacyText("manfaat", "manfaat_bpr");
      // Only a zero or NULL biaya_capex takes the older amount: 0 with an investment of 5000000
      // becomes 5000000, while 1200 stays 1200.
      if (HasColumn("biaya_investasi"))
        TryExec(pool_, "UPDATE " + q_ +
                           " SET biaya_capex = biaya_investasi WHERE COALESCE(biaya_capex, 0) = 0 "
                           "AND COALESCE(biaya_investasi, 0) <> 0");
    } else if (base == "rbb_1000") {
      AddIfMissing("lokasi_kab_kota", "VARCHAR(10) AFTER biaya_investasi");
      AddIfMissing("alamat_lengkap", "VARCHAR(255) AFTER lokasi_kab_kota");
      CopyLegacyText("lokasi", "alamat_lengkap");
    } else if (base == "rbb_footer") {
      Footer();
    }
  }

 private:
  // Reads the type first so that the table is altered only while the column is something other
  // than TEXT. Without the column nothing happens.
  void TargetWaktuAsText() {
    try {
      auto rs = pool_.Query(
          "SELECT data_type FROM information_schema.columns "
          "WHERE table_schema = ? AND table_name = ? AND column_name = 'target_waktu'",
          {schema_, table_});
      if (rs.rows.empty() || !rs.rows[0][0]) return;
      if (!utils::EqualFold(*rs.rows[0][0], "text"))
        TryExec(pool_, "ALTER TABLE " + q_ + " MODIFY COLUMN target_waktu TEXT");
    } catch (const std::exception&) {
    }
  }

  void Footer() {
    // kode_form has to come first, because flag_footer is placed after it and the unique key at
    // the end spans both.
    if (!HasColumn("kode_form"))
      TryExec(pool_, "ALTER TABLE " + q_ + " ADD COLUMN kode_form VARCHAR(10) NOT NULL " +
                         (HasColumn("id") ? "AFTER id" : "FIRST"));
    AddIfMissing("flag_footer", "CHAR(3) NOT NULL DEFAULT 'F01' AFTER kode_form");
    AddIfMissing("alasan", "TEXT");
    bool has_key = false;
    try {
      auto rs = pool_.Query(
          "SELECT COUNT(*) FROM information_schema.statistics "
          "WHERE table_schema = ? AND table_name = ? AND index_name = 'uk_kode_flag'",
          {schema_, table_});
      has_key = !rs.rows.empty() && std::stoll(Cell(rs.rows[0], 0)) > 0;
    } catch (const std::exception&) {
    }
    // With the key in place the index work is done. A failed lookup leaves has_key false and goes
    // on to the steps below.
    if (has_key) return;
    // A unique index on kode_form alone would refuse the second footer text of a form.
    try {
      auto rs = pool_.Query(
          "SELECT DISTINCT index_name FROM information_schema.statistics "
          "WHERE table_schema = ? AND table_name = ? AND non_unique = 0 "
          "AND index_name <> 'PRIMARY' AND column_name = 'kode_form'",
          {schema_, table_});
      for (const auto& r : rs.rows) {
        try {
          TryExec(pool_, "ALTER TABLE " + q_ + " DROP INDEX " + db::QuoteIdent(Cell(r, 0)));
        } catch (const std::exception&) {  // a name the identifier rule refuses stays
        }
      }
    } catch (const std::exception&) {
    }
    // Added after the drops, so that one form can hold several footer texts, one for each
    // flag_footer.
    TryExec(pool_, "ALTER TABLE " + q_ + " ADD UNIQUE KEY uk_kode_flag (kode_form, flag_footer)");
  }

  db::Pool& pool_;
  std::string schema_, table_, q_;
};

}  // namespace

// True when there is nothing worth keeping: no row with two cells, or no real description and at
// least one doubtful row. ("0111", "Uraian") alone gives true; adding ("0112", "Melayani UMKM")
// gives false, since one real text protects the whole table. Rows with a code but a blank
// description are neither real nor doubtful, so they alone give false.
bool IsPlaceholderContent(const db::ResultSet& sandi_uraian) {
  bool counted = false, real = false, doubtful = false;
  for (const db::Row& r : sandi_uraian.rows) {
    if (r.size() < 2) continue;
    counted = true;
    const std::string u = utils::Lower(utils::TrimSpace(Cell(r, 1)));
    const bool placeholder = IsPlaceholderUraian(u);
    if (utils::TrimSpace(Cell(r, 0)).empty() || placeholder) doubtful = true;
    if (!u.empty() && !placeholder) real = true;
  }
  return !counted || (!real && doubtful);
}

// A missing pool, a stopped request and a failed query all answer false, so a caller cannot tell
// them from a table that is absent.
bool RbbService::tableExists(const Context& ctx, std::string_view database,
                             std::string_view table) const {
  const db::PoolPtr pool = Pool();
  if (!pool) return false;
  try {
    ctx.Check();
    auto rs = pool->Query(
        "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ? AND table_name = ?",
        {std::string(database), std::string(table)});
    return !rs.rows.empty() && std::stoll(Cell(rs.rows[0], 0)) > 0;
  } catch (const std::exception&) {
    return false;
  }
}

// Runs the upgrade once per table and pool. No lock is held during the ALTERs, so two requests may
// upgrade the same table at once; the column checks and swallowed errors make the second run
// harmless.
void RbbService::ensureTableSchema(const Context& ctx, std::string_view schema,
                                   std::string_view table, std::string_view base_table) {
  std::string key = std::string(schema) + "." + std::string(table);
  db::PoolPtr pool;
  {
    std::shared_lock lock(mu_);
    if (schema_checked_.count(key)) return;
    pool = db_;
  }
  // A request that ended before the upgrade began leaves no mark, so the next one still runs it.
  if (ctx.Done()) return;
  if (pool) {
    try {
      SchemaUpgrade(*pool, std::string(schema), std::string(table), db::QuoteIdent(schema, table))
          .Run(base_table);
    } catch (const std::exception&) {  // a refused name or a stopped request: no change
    }
  }
  std::unique_lock lock(mu_);
  // A reconnect meanwhile emptied the set for another pool: this mark belongs to the old one.
  if (db_ == pool) schema_checked_.insert(std::move(key));
}

// Returns a text only when there is no pool. Failures of single tables are logged and the others
// go on, so nullopt does not mean that every table was seeded.
std::optional<std::string> RbbService::EnsureMasterTables(const Context& ctx) {
  const db::PoolPtr pool = Pool();
  if (!pool) return std::string("koneksi database belum siap");
  const std::string main = MainName();
  // Held to the end, so that two callers cannot both find a table empty and seed it at the same
  // time.
  std::lock_guard<std::mutex> seeding(seed_mu_);

  std::vector<std::string> tables = RbbMasterTables();
  tables.insert(tables.end(), RebMasterTables().begin(), RebMasterTables().end());
  for (const auto& t : tables) {
    try {
      pool->Exec(MasterTableDdl(t));
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ Gagal menjalankan DDL master RBB/REB: {}", e.what());
    }
  }
  // Upgrades come after the creation of all tables and before seeding, so the seed statements meet
  // the current columns.
  for (const auto& t : tables) ensureTableSchema(ctx, main, t, t);

  for (const auto& [table, statements] : GetMasterSeedQueriesByTable()) {
    std::string q;
    try {
      q = db::QuoteIdent(main, table);
      auto rs = pool->Query("SELECT COUNT(*) FROM " + q);
      if (rs.rows.empty()) throw Error("tidak ada hasil");
      if (std::stoll(Cell(rs.rows[0], 0)) > 0) {
        if (!IsNarrativeMaster(table)) continue;
        db::ResultSet content;
        try {
          content = pool->Query("SELECT sandi, uraian FROM " + q);
        } catch (const std::exception&) {
          continue;  // unreadable rows are never taken for placeholders
        }
        if (!IsPlaceholderContent(content)) continue;
      }
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ Gagal menghitung baris master {}: {}", table, e.what());
      // Seeding starts with a DELETE, so a table whose row count is unknown must be skipped.
      continue;
    }
    // Emptying and refilling in one transaction: a reader never sees the table half seeded.
    try {
      pool->WithTx([&](db::Conn& c) {
        c.Exec("DELETE FROM " + q);
        for (const auto& stmt : statements) {
          // Caught per statement: a bad seed row is logged and the rest are still committed. The
          // outer catch handles a failure of the DELETE or of the transaction itself.
          try {
            c.Exec(stmt);
          } catch (const std::exception& e) {
            ROVALT_LOG("⚠️ Gagal insert seed {}: {}", table, e.what());
          }
        }
      });
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ Gagal insert seed {}: {}", table, e.what());
    }
  }
  return std::nullopt;
}

std::string RbbService::lookupSandiBank(const Context& ctx, bool* fallback) const {
  if (fallback) *fallback = false;
  const db::PoolPtr pool = Pool();
  if (pool) {
    try {
      ctx.Check();
      auto rs = pool->Query("SELECT sandi_bank FROM " + db::QuoteIdent(MainName(), "app_kode_kantor") +
                            " WHERE sandi_bank IS NOT NULL ORDER BY kode_kantor");
      for (const auto& r : rs.rows) {
        const std::string_view code = utils::TrimSpace(Cell(r, 0));
        if (!code.empty()) return std::string(code);
      }
    } catch (const std::exception&) {
    }
  }
  // Reached without a pool, after a failed query, or when no row gave a code. The flag lets the
  // caller tell this constant from a code read from the table.
  if (fallback) *fallback = true;
  return "600000";
}

}  // namespace rovalt::rbb
