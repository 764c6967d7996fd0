// The year's deposits as the core keeps them: which generation the core is, where its
// year-end balances are, the accounts with their holders in one streamed query, the year's
// movements, and the compliance master the calculations join.

#include <algorithm>
#include <unordered_set>

#include "modules/common/raw_table.h"
#include "modules/crs/crs_service.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/strings.h"

namespace rovalt::crs {
namespace {

std::string Trim(const std::optional<std::string>& v) {
  return v ? std::string(utils::TrimSpace(*v)) : std::string();
}

// The snapshot suffix of a year: its last two digits and "1231".
std::string YearEndSuffix(const std::string& tahun) {
  // Dropping the first two characters assumes a four-digit year: 2024 gives 241231.
  return tahun.size() >= 2 ? tahun.substr(2) + "1231" : tahun + "1231";
}

bool SixDigits(const std::string& s) {
  return s.size() == 6 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// 2024 gives 2025-01-01, the exclusive upper bound LoadMutasi uses.
std::string NextYearStart(const std::string& tahun) {
  return std::to_string(std::strtol(tahun.c_str(), nullptr, 10) + 1) + "-01-01";
}

}  // namespace

// Gathers the non-blank variant settings in the order listed and leaves the decision to
// utils::IsQXBGen2. LoadSimpanan branches on the answer: dated history tables for the second
// generation, one table per snapshot otherwise.
bool CrsService::isQXBGen2(const Context& ctx) {
  std::vector<std::string> hints;
  for (const char* key :
       {"LBI_VARIAN_QXB", "SYS_KODE_VARIAN_QXB", "OBX_VARIAN_QXB", "SCV_VARIAN_QXB"}) {
    std::string v(utils::TrimSpace(Setting(ctx, key)));
    if (!v.empty()) hints.push_back(std::move(v));
  }
  return utils::IsQXBGen2(dbMain(), DbMainName(), hints);
}

// False means not confirmed rather than absent: a missing pool, an ended context and a failed
// query all give it.
bool CrsService::checkTableExists(const Context& ctx, const std::string& schema,
                                  const std::string& table) {
  db::PoolPtr main = dbMain();
  if (!main || ctx.Done()) return false;
  try {
    db::ResultSet rs = main->Query(
        "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ? AND table_name = ?",
        {schema, table});
    return !rs.rows.empty() && rs.rows[0][0].value_or("0") != "0";
  } catch (const std::exception&) {
    return false;
  }
}

// Probes for a row on 31 December, then takes the latest date within the year: if balances stop at
// 2024-12-30, that date is returned. A failed query also leaves 31 December, so the caller cannot
// tell a fallback from a found date.
std::string CrsService::LatestHistoryDate(const Context& ctx, const std::string& table,
                                          const std::string& tahun) {
  const std::string d = tahun + "-12-31";
  db::PoolPtr main = dbMain();
  if (!main || ctx.Done()) return d;
  try {
    const std::string t = db::QuoteIdent(DbMainName(), table);
    db::ResultSet on = main->Query("SELECT 1 FROM " + t + " WHERE tanggal = ? LIMIT 1", {d});
    if (!on.rows.empty()) return d;
    db::ResultSet rs = main->Query(
        "SELECT DATE_FORMAT(MAX(tanggal), '%Y-%m-%d') FROM " + t +
            " WHERE tanggal >= ? AND tanggal <= ?",
        {tahun + "-01-01", d});
    // MAX over no rows still returns one row, holding NULL, so the value has to be tested and not
    // just the row count.
    if (!rs.rows.empty() && rs.rows[0][0] && !rs.rows[0][0]->empty()) return *rs.rows[0][0];
  } catch (const std::exception&) {
  }
  return d;
}

std::string CrsService::resolveLatestDateGen2(const Context& ctx, const std::string& tahun) {
  return LatestHistoryDate(ctx, "tabung_history", tahun);
}

// The _re schema is preferred, and it is also the answer when neither schema is found to have the
// table, so the caller must still check the result with checkTableExists.
std::string CrsService::resolveDbRE(const Context& ctx, const std::string& suffix) {
  const std::string main = DbMainName();
  const std::string re = main + "_re";
  if (checkTableExists(ctx, re, "tabung_" + suffix)) return re;
  if (checkTableExists(ctx, main, "tabung_" + suffix)) return main;
  return re;
}

// For 2024 this looks for tabung_241231, then for the latest dated table of the year, for example
// tabung_241130. If neither is found, the year-end pair comes back unconfirmed.
SnapshotRef CrsService::resolveLatestSnapshotGen1(const Context& ctx, const std::string& tahun) {
  const std::string s = YearEndSuffix(tahun);
  const std::string r = resolveDbRE(ctx, s);
  if (checkTableExists(ctx, r, "tabung_" + s)) return {r, s};
  db::PoolPtr main = dbMain();
  const std::string yy = tahun.size() >= 2 ? tahun.substr(2) : tahun;
  if (main) {
    // A hit in the _re schema ends the search, even if the core schema holds a later date. A
    // failed query just moves on to the next schema.
    for (const std::string& schema : {DbMainName() + "_re", DbMainName()}) {
      try {
        // With the year fixed and the width constant, names sort by date, so the first in
        // descending order is the latest. The REGEXP also pins the underscore, which LIKE takes as
        // any one character.
        db::ResultSet rs = main->Query(
            "SELECT table_name FROM information_schema.tables WHERE table_schema = ? AND "
            "table_name LIKE ? AND table_name REGEXP '^tabung_[0-9]{6}$' "
            "ORDER BY table_name DESC LIMIT 1",
            {schema, "tabung_" + yy + "%"});
        // Only a dated snapshot (six digits) names a table the loader may read.
        if (!rs.rows.empty() && rs.rows[0][0] && rs.rows[0][0]->rfind("tabung_", 0) == 0 &&
            SixDigits(rs.rows[0][0]->substr(7))) {
          return {schema, rs.rows[0][0]->substr(7)};
        }
      } catch (const std::exception&) {
      }
    }
  }
  return {r, s};
}

std::vector<RawSimpananRow> CrsService::loadSimpananGayaSCV(const Context& ctx,
                                                            const std::string& tahun) {
  db::PoolPtr main = RequireMain();
  db::Conn conn = main->Acquire(ctx.DeadlineWithin(std::chrono::minutes(1)));
  return LoadSimpanan(ctx, conn, tahun);
}

// Collects the streamed rows, so a whole year's accounts sit in memory; if the stream throws, the
// partial list is discarded.
std::vector<RawSimpananRow> CrsService::LoadSimpanan(const Context& ctx, db::Conn& conn,
                                                     const std::string& tahun) {
  std::vector<RawSimpananRow> out;
  LoadSimpanan(ctx, conn, tahun, [&out](RawSimpananRow&& r) { out.push_back(std::move(r)); });
  return out;
}

// Builds one UNION ALL over savings and deposits and hands each row to on_row while the result is
// still being read, so on_row must not run another statement on conn. An exception can come after
// rows were already delivered, and the caller must be ready to undo what it did with them.
void CrsService::LoadSimpanan(const Context& ctx, db::Conn& conn, const std::string& tahun,
                              const std::function<void(RawSimpananRow&&)>& on_row) {
  db::PoolPtr main = RequireMain();
  const std::string core = DbMainName();
  // Gives SQL text for the select list. Fallbacks are pasted in as expressions, so a text constant
  // needs its own quotes, as in 'ID'. A constant in place of a column keeps the later columns at
  // their positions.
  auto col = [&](const char* table, const char* column, const std::string& fallback,
                 const char* alias) {
    return columns_ ? columns_->GetColumnNameOrDefault(core, table, column, fallback, alias)
                    : fallback;
  };
  const std::string npwp = col("nasabah", "npwp", "''", "n");
  const std::string tempat = col("nasabah", "tempatlahir", "''", "n");
  const std::string negara =
      col("nasabah", "kewarganegaraan", col("nasabah", "kode_negara", "'ID'", "n"), "n");
  const std::string badan = col("nasabah", "no_id_badan_hukum_usaha", "''", "n");
  const std::string jenis = col("nasabah", "jenis_debitur", "'0'", "n");
  const std::string gol = columns_ ? columns_->GetGolDebiturColumnName(core, "nasabah", "n") : "''";
  const std::string joint_tab = columns_ ? columns_->GetJointAccountColumnName(core, "tabung") : "''";
  const std::string joint_dep =
      columns_ ? columns_->GetJointAccountColumnName(core, "deposito") : "''";

  std::string tab_hist, dep_hist, tab_join, dep_join;
  std::vector<db::Value> tab_args, dep_args;
  const std::string first_day = tahun + "-01-01";
  if (isQXBGen2(ctx)) {
    // Each history resolves its own date: the deposits' may end on another day.
    tab_hist = db::QuoteIdent(core, "tabung_history");
    dep_hist = db::QuoteIdent(core, "deposito_history");
    tab_join = " AND h.tanggal = ?";
    dep_join = " AND h.tanggal = ?";
    // The values follow the question marks of one half: the first day for the opening-date CASE,
    // then the balance date for the join.
    tab_args = {first_day, LatestHistoryDate(ctx, "tabung_history", tahun)};
    dep_args = {first_day, LatestHistoryDate(ctx, "deposito_history", tahun)};
  } else {
    const SnapshotRef snap = resolveLatestSnapshotGen1(ctx, tahun);
    // The resolver may return a pair it never confirmed, so this test stops the run with a clear
    // message before the large query is built.
    if (!checkTableExists(ctx, snap.schema, "tabung_" + snap.suffix)) {
      std::string hint;
      try {
        db::ResultSet rs = main->Query(
            "SELECT DISTINCT table_name FROM information_schema.tables WHERE table_schema IN "
            "(?, ?) AND table_name REGEXP '^tabung_[0-9]{6}$' ORDER BY table_name DESC LIMIT 5",
            {core + "_re", core});
        std::vector<std::string> found;
        for (const db::Row& row : rs.rows) {
          if (row[0]) found.push_back(row[0]->substr(7));
        }
        if (!found.empty()) {
          hint = " (snapshot tersedia di DB: ";
          for (size_t i = 0; i < found.size(); ++i) hint += (i ? ", " : "") + found[i];
          hint += ")";
        }
      } catch (const std::exception&) {
      }
      throw Error("tabel snapshot " + snap.schema + ".tabung_" + snap.suffix +
                  " belum tersedia untuk tahun " + tahun + hint);
    }
    tab_hist = db::QuoteIdent(snap.schema, "tabung_" + snap.suffix);
    // Deposits use the schema and suffix found for savings. Only the savings table was probed, so
    // a missing deposit table shows up as a failure of the main query.
    dep_hist = db::QuoteIdent(snap.schema, "deposito_" + snap.suffix);
    tab_args = {first_day};
    dep_args = {first_day};
  }

  // Writes one half of the union. Both halves must give the same seventeen columns in the same
  // order, because the row reader goes by position; the last one only serves the sort. For 2024,
  // an account opened on 2024-03-05 gets status 01, and one from 2019 or without a date gets 02.
  auto half = [&](const char* table, const char* kind, const char* opened,
                  const std::string& joint, const std::string& hist, const std::string& join,
                  int order) {
    return "SELECT t.nasabah_id, t.no_rekening, '" + std::string(kind) +
           "', CASE WHEN t." + opened + " >= ? THEN '01' ELSE '02' END, "
           "IFNULL(h.saldo_akhir, 0), " + joint + ", IFNULL(n.nama_nasabah, ''), " + jenis +
           ", " + gol + ", IFNULL(n.no_id, ''), " + npwp + ", " + badan + ", " + tempat +
           ", IF(n.tgllahir IS NULL OR CAST(n.tgllahir AS CHAR) LIKE '0000-00-00%', '', "
           "DATE_FORMAT(n.tgllahir, '%Y-%m-%d')), IFNULL(n.alamat, ''), " + negara + ", " +
           std::to_string(order) + " AS urut_jenis FROM " + db::QuoteIdent(core, table) +
           " t JOIN " + db::QuoteIdent(core, "nasabah") + " n ON n.nasabah_id = t.nasabah_id JOIN " +
           hist + " h ON h.no_rekening = t.no_rekening" + join + " WHERE h.saldo_akhir > 0";
  };
  // Savings before deposits, each by account number: new identities are numbered in this order.
  const std::string sql = half("tabung", "TAB", "tgl_register", joint_tab, tab_hist, tab_join, 0) +
                          " UNION ALL " +
                          half("deposito", "DEP", "tgl_mulai", joint_dep, dep_hist, dep_join, 1) +
                          " ORDER BY urut_jenis, 2";
  // The order must match the halves in the SQL. The second generation binds first day, savings
  // date, first day, deposit date; the first generation binds the first day twice.
  std::vector<db::Value> args = tab_args;
  args.insert(args.end(), dep_args.begin(), dep_args.end());

  ctx.Check();
  conn.Stream(sql, args, [](const std::vector<db::Column>&) {}, [&](const db::Row& row) {
    if (row.size() < 16) return true;
    RawSimpananRow r;
    r.cif = Trim(row[0]);
    // LoadMutasi keys its map by trimmed account numbers, so this one has to be trimmed to match.
    r.no_rekening = Trim(row[1]);
    r.jenis_simpanan = row[2].value_or("");
    r.status_rekening = row[3].value_or("");
    r.saldo_sen = std::max<int64_t>(0, roundSenToRupiah(parseSen(row[4].value_or("0"))));
    r.joint_account = Trim(row[5]);
    r.nama_nasabah = Trim(row[6]);
    r.jenis_debitur = Trim(row[7]);
    r.gol_debitur = Trim(row[8]);
    r.no_id = Trim(row[9]);
    r.npwp = Trim(row[10]);
    r.no_id_badan_usaha = Trim(row[11]);
    r.tempat_lahir = Trim(row[12]);
    r.tgl_lahir = Trim(row[13]);
    r.alamat = Trim(row[14]);
    r.kewarganegaraan = utils::Upper(Trim(row[15]));
    on_row(std::move(r));
    return !ctx.Done();
  });
  // An ended context stops the stream above; this check keeps a list cut short from passing as
  // complete.
  ctx.Check();
}

std::unordered_map<std::string, MutasiAgg> CrsService::loadMutasiSetahun(
    const Context& ctx, const std::string& tahun, const std::vector<std::string>& tabungan,
    const std::vector<std::string>& deposito) {
  // The count covers both lists together: 1500 and 500 accounts still go in batches, one more
  // switches both tables to the scan.
  return loadMutasiSetahun(ctx, tahun, tabungan, deposito,
                           tabungan.size() + deposito.size() > kMutasiScanThreshold);
}

std::unordered_map<std::string, MutasiAgg> CrsService::loadMutasiSetahun(
    const Context& ctx, const std::string& tahun, const std::vector<std::string>& tabungan,
    const std::vector<std::string>& deposito, bool scan) {
  db::PoolPtr main = dbMain();
  if (!main) return {};
  db::Conn conn = main->Acquire(ctx.DeadlineWithin(std::chrono::minutes(1)));
  return LoadMutasi(ctx, conn, tahun, tabungan, deposito, scan);
}

// Merges the sums of both tables into one map. An account without movements has no entry, so a
// lookup must allow for a missing key. Account numbers must come trimmed, and a batched list must
// hold no repeats, since a number in two batches would be added twice.
std::unordered_map<std::string, MutasiAgg> CrsService::LoadMutasi(
    const Context& ctx, db::Conn& conn, const std::string& tahun,
    const std::vector<std::string>& tabungan, const std::vector<std::string>& deposito,
    bool scan) {
  std::unordered_map<std::string, MutasiAgg> out;
  const std::string core = DbMainName();
  struct Source {
    const char* table;
    const std::vector<std::string>* accounts;
    // Must yield three columns in the order debit, credit, interest, which add reads as columns 1
    // to 3.
    std::string sums;
  };
  // Codes 200 to 299 count as debit and 100 to 199 as credit: FLOOR(215 / 100) is 2. Savings
  // interest is the principal of rows whose kode_trans is 101, tested apart from the credit sum,
  // so one row can count in both. Deposit interest is bunga_trans on the credit rows.
  const Source sources[] = {
      {"tabtrans", &tabungan,
       "SUM(CASE WHEN FLOOR(my_kode_trans / 100) = 2 THEN IFNULL(pokok, 0) ELSE 0 END), "
       "SUM(CASE WHEN FLOOR(my_kode_trans / 100) = 1 THEN IFNULL(pokok, 0) ELSE 0 END), "
       "SUM(CASE WHEN TRIM(kode_trans) = '101' THEN IFNULL(pokok, 0) ELSE 0 END)"},
      {"deptrans", &deposito,
       "SUM(CASE WHEN FLOOR(MY_KODE_TRANS / 100) = 2 THEN IFNULL(pokok_trans, 0) ELSE 0 END), "
       "SUM(CASE WHEN FLOOR(MY_KODE_TRANS / 100) = 1 THEN IFNULL(pokok_trans, 0) ELSE 0 END), "
       "SUM(CASE WHEN FLOOR(MY_KODE_TRANS / 100) = 1 THEN IFNULL(bunga_trans, 0) ELSE 0 END)"},
  };
  // The year by its first day and the next year's: a DATETIME on 31 December still counts.
  const std::vector<db::Value> period = {tahun + "-01-01", NextYearStart(tahun)};
  for (const Source& src : sources) {
    // An empty list would give the batch path nothing to bind and the scan nothing to keep, so the
    // table is not read at all.
    if (src.accounts->empty()) continue;
    const std::string head = "SELECT no_rekening, " + src.sums + " FROM " +
                             db::QuoteIdent(core, src.table) +
                             " WHERE tgl_trans >= ? AND tgl_trans < ?";
    auto add = [&](const db::Row& row) {
      if (row.size() < 4 || !row[0]) return;
      // Adding instead of assigning merges groups whose numbers differ only in surrounding blanks:
      // '123' and ' 123' end in one entry.
      MutasiAgg& m = out[std::string(utils::TrimSpace(*row[0]))];
      m.debit_sen += roundSenToRupiah(parseSen(row[1].value_or("0")));
      m.kredit_sen += roundSenToRupiah(parseSen(row[2].value_or("0")));
      m.bunga_sen += roundSenToRupiah(parseSen(row[3].value_or("0")));
    };
    try {
      if (scan) {
        // Many accounts: one pass over the year beats thousands of IN batches that no index
        // serves; the accounts not taken are dropped as they stream by.
        const std::unordered_set<std::string> wanted(src.accounts->begin(), src.accounts->end());
        conn.Stream(head + " GROUP BY no_rekening", period, [](const std::vector<db::Column>&) {}, [&](const db::Row& row) {
          if (row[0] && wanted.count(std::string(utils::TrimSpace(*row[0])))) add(row);
          return !ctx.Done();
        });
        // Without this, a stream stopped by an ended context would return partial sums as if they
        // were whole.
        ctx.Check();
      } else {
        constexpr size_t kBatch = 200;
        // 450 accounts make batches of 200, 200 and 50.
        for (size_t i = 0; i < src.accounts->size(); i += kBatch) {
          ctx.Check();
          const size_t n = std::min(kBatch, src.accounts->size() - i);
          std::vector<db::Value> args = period;
          for (size_t k = 0; k < n; ++k) args.emplace_back((*src.accounts)[i + k]);
          db::ResultSet rs = conn.Query(head + " AND no_rekening IN (" + db::Placeholders(n) +
                                            ") GROUP BY no_rekening",
                                        args);
          for (const db::Row& row : rs.rows) add(row);
        }
      }
    } catch (const std::exception& e) {
      // Sums already gathered are dropped with the exception, so the caller does not get a map
      // that lacks one table.
      throw Error(std::string("gagal membaca mutasi ") + src.table + ": " +
                  service::DbCause(e, "CRS", src.table));
    }
  }
  return out;
}

// A missing pool, an ended context or a failed query gives an empty map, the same as a master
// without records.
std::unordered_map<std::string, CrsNasabahExt> CrsService::loadNasabahExtMap(const Context& ctx) {
  std::unordered_map<std::string, CrsNasabahExt> out;
  db::PoolPtr main = dbMain();
  if (!main || ctx.Done()) return out;
  try {
    db::ResultSet rs = main->Query(
        "SELECT cif, nama_nasabah, valid_self_cert, dd_procedure, is_foreign_tax_resident, "
        "negara_domisili_pajak, tin_asing, nib, no_akta, is_pasif_nfe, IFNULL(keterangan, '') "
        "FROM rovalt_crs_nasabah_ext");
    for (const db::Row& row : rs.rows) {
      // The reads below dereference each column, so a row with a NULL is skipped whole. The remark
      // goes through IFNULL in the query, so its absence does not cost the customer the record.
      if (std::any_of(row.begin(), row.end(), [](const auto& v) { return !v; })) continue;
      CrsNasabahExt e;
      e.cif = *row[0];
      e.nama_nasabah = *row[1];
      e.valid_self_cert = *row[2];
      e.dd_procedure = *row[3];
      e.is_foreign_tax_resident = *row[4] == "1";
      e.negara_domisili_pajak = *row[5];
      e.tin_asing = *row[6];
      e.nib = *row[7];
      e.no_akta = *row[8];
      e.is_pasif_nfe = *row[9] == "1";
      e.keterangan = *row[10];
      // A repeated cif keeps its first row, because emplace does not overwrite.
      out.emplace(e.cif, std::move(e));
    }
  } catch (const std::exception&) {
  }
  return out;
}

}  // namespace rovalt::crs
