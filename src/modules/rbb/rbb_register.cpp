/*
 * Creates, lists, corrects and deletes reports, each made of one row in status_pelaporan and a set
 * of tables in the reporting database. The row's prefix_table ties the two together: creation
 * derives it from period and kind, table names are built from it, and deletion reads it back to
 * know what to drop. Creation validates first, then writes the row, then makes and fills the
 * tables; deletion drops the tables first and the row last. Letter number and core capital are
 * joined on writing and split again on listing.
 */
#include "modules/rbb/rbb_register.h"

#include <cstdio>
#include <set>
#include <vector>

#include "modules/common/register_prefix.h"
#include "modules/rbb/rbb_catalog.h"
#include "modules/rbb/rbb_names.h"
#include "modules/rbb/rbb_sql_util.h"
#include "pkg/database/database.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::rbb {
namespace {

// Reads leading digits as std::stoll does; text that is no number, or one out of range, gives 0
// instead of failing the whole list.
int64_t CellInt(const db::Row& row, size_t i) {
  try {
    return std::stoll(CellText(row, i));
  } catch (const std::exception&) {
    return 0;
  }
}

// The letter number and a positive core capital share one column, split again at the bar.
std::string StoredNoSurat(const std::string& nomor_surat, int64_t modal_inti) {
  // A bar typed into the letter number would be taken for the separator when the column is split
  // again, so it is refused even when no capital is given.
  if (nomor_surat.find('|') != std::string::npos)
    throw InvalidInput("nomor surat tidak boleh memuat karakter |");
  // "12/DIR" with 5000 is stored as "12/DIR|5000"; with 0 or a negative capital it stays "12/DIR".
  return modal_inti > 0 ? nomor_surat + "|" + std::to_string(modal_inti) : nomor_surat;
}

bool IsModuleCode(std::string_view code) {
  return utils::EqualFold(code, kKodeRbb) || utils::EqualFold(code, kKodeReb);
}

// The columns of `schema`.`table` in table order; empty when it cannot be read.
std::vector<std::string> ColumnsOf(db::Pool& pool, const std::string& schema,
                                   const std::string& table) {
  std::vector<std::string> out;
  try {
    const db::ResultSet rs = pool.Query(
        "SELECT column_name FROM information_schema.columns WHERE table_schema = ? AND "
        "table_name = ? ORDER BY ordinal_position",
        {schema, table});
    for (const db::Row& r : rs.rows) out.push_back(CellText(r, 0));
  } catch (const std::exception&) {
    // A partly filled list would pass for the full layout, so it is dropped.
    out.clear();
  }
  return out;
}

// Inserts every row of the source into the target by the columns both have, ids included: a
// table of an older layout has columns the other lacks (and may lack some of its), and a copy
// "whole" would then fail and lose every row. False when they share no column; a failed insert
// throws.
bool CopySharedColumns(db::Pool& pool, const std::string& src_schema, const std::string& src,
                       const std::string& dst_schema, const std::string& dst) {
  const std::vector<std::string> src_cols = ColumnsOf(pool, src_schema, src);
  // A set serves the membership test; the order of the copied columns comes from the target table.
  const std::set<std::string> have(src_cols.begin(), src_cols.end());
  std::string cols;
  for (const std::string& c : ColumnsOf(pool, dst_schema, dst)) {
    if (!have.count(c)) continue;
    if (!cols.empty()) cols += ", ";
    cols += db::QuoteIdent(c);
  }
  if (cols.empty()) return false;
  // The same column list stands on both sides, so each value lands under its own name whatever the
  // two layouts' order. The source must have an id column for the ordering.
  pool.Exec("INSERT INTO " + db::QuoteIdent(dst_schema, dst) + " (" + cols + ") SELECT " + cols +
            " FROM " + db::QuoteIdent(src_schema, src) + " ORDER BY id");
  // True means the statement ran, even when the source held no rows.
  return true;
}

// The newest report of the code with a usable prefix; "" when none or the read fails.
std::string NewestPrefix(db::Pool& pool, std::string_view kode) {
  try {
    const db::ResultSet rs = pool.Query(
        "SELECT prefix_table FROM status_pelaporan WHERE kode_laporan = ? AND prefix_table IS "
        "NOT NULL AND prefix_table <> '' ORDER BY periode DESC, id DESC LIMIT 1",
        {std::string(kode)});
    if (rs.rows.empty()) return "";
    const std::string p = CellText(rs.rows.front(), 0);
    // The value goes into table names, so it is checked although it comes from the register. An
    // unusable newest prefix gives "" and no older report is tried.
    return IsValidPrefix(p) ? p : "";
  } catch (const std::exception&) {
    return "";
  }
}

// Reads cells by position, in the column order of the SELECT in GetLaporanList; a column added or
// moved there must be followed here. Most values go out under both a camelCase and a snake_case
// key.
nlohmann::ordered_json ListObject(const db::Row& r) {
  const NoSuratParts ns = parseNoSuratAndModal(CellText(r, 10));
  nlohmann::ordered_json o;
  o["id"] = CellInt(r, 0);
  o["kodeLaporan"] = CellText(r, 1);
  o["kode_laporan"] = CellText(r, 1);
  o["namaLaporan"] = CellText(r, 2);
  o["nama_laporan"] = CellText(r, 2);
  o["periode"] = CellText(r, 3);
  o["tahun"] = CellInt(r, 4);
  o["bulan"] = CellInt(r, 5);
  o["statusLapor"] = CellText(r, 6);
  o["status_lapor"] = CellText(r, 6);
  o["tanggalDibuat"] = CellText(r, 7);
  // Keeps the date part only: "2025-01-31 08:15:00" becomes "2025-01-31", and empty text stays
  // empty.
  o["dibuat"] = CellText(r, 7).substr(0, CellText(r, 7).empty() ? 0 : 10);
  o["dibuatOleh"] = CellText(r, 8);
  o["dibuat_oleh"] = CellText(r, 8);
  o["jenisPelaporan"] = CellText(r, 9);
  o["jenis_pelaporan"] = CellText(r, 9);
  o["nomorSurat"] = ns.nomor_surat;
  o["no_surat"] = ns.nomor_surat;
  o["modalInti"] = ns.modal_inti;
  o["modal_inti"] = ns.modal_inti;
  o["prefixTable"] = CellText(r, 11);
  o["prefix_table"] = CellText(r, 11);
  return o;
}

}  // namespace

// The reverse of StoredNoSurat, applied by ListObject to each listed row.
NoSuratParts parseNoSuratAndModal(std::string_view no_surat) { return splitNoSuratModal(no_surat); }

// Everything that depends on the request alone is checked before the pool is asked for; then come
// the check for an existing report, the register row and the tables. The row is not taken back
// when a table fails afterwards, as duplicateDataToTables only logs.
nlohmann::ordered_json CreateLaporan(RbbService& svc, const Context& ctx,
                                     const CreateLaporanRequest& req) {
  if (!IsModuleCode(req.kode_laporan))
    throw InvalidInput("kode laporan tidak dikenal: " + req.kode_laporan);
  CheckKind(req.jenis_pelaporan);
  const std::string no_surat = StoredNoSurat(req.nomor_surat, req.modal_inti);
  // The source is settled before anything is written, so a refused option leaves no row.
  const std::string option = utils::Lower(utils::TrimSpace(req.duplikasi_data));
  // The option has three meanings: a yes word copies the newest report of the same code, a no word
  // or blank copies none, and any other text is itself the prefix to copy from.
  const bool copy_newest = option == "1" || option == "ya" || option == "yes" || option == "true";
  const bool no_copy =
      option.empty() || option == "0" || option == "no" || option == "false" || option == "tidak";
  std::string source;
  if (!copy_newest && !no_copy)
    source = std::string(CheckPrefix(utils::TrimSpace(req.duplikasi_data)));
  if (req.tahun == 0) throw Error("Tahun pelaporan wajib diisi");
  ctx.Check();
  const db::PoolPtr pool = NeedPool(svc);

  // A missing or negative month means December.
  const int64_t bulan = req.bulan <= 0 ? 12 : req.bulan;
  char buf[48];
  // The month is padded to two digits: 2025 and 3 give "202503". Without it "20253" would not sort
  // in line with "202512" where the register is ordered by periode. Two 64-bit numbers fit the
  // buffer even at their longest.
  std::snprintf(buf, sizeof buf, "%lld%02lld", static_cast<long long>(req.tahun),
                static_cast<long long>(bulan));
  const std::string periode = buf;
  const std::string nama = (req.kode_laporan == kKodeReb ? "Realisasi RBB " : "Rencana Bisnis ") +
                           std::to_string(req.tahun);
  const std::string prefix = periode + "_" + req.jenis_pelaporan;
  // With period "202512" and kind "0" the prefix is "202512_0". It becomes part of each table
  // name, so the joined text is checked as a whole.
  CheckPrefix(prefix);

  bool exists = false;
  try {
    exists = !pool->Query(
                      "SELECT id FROM status_pelaporan WHERE kode_laporan = ? AND periode = ? AND "
                      "jenis_pelaporan = ? LIMIT 1",
                      {req.kode_laporan, periode, req.jenis_pelaporan})
                  .rows.empty();
  } catch (const std::exception& e) {
    throw Wrap("gagal cek duplikasi laporan", e);
  }
  if (exists)
    throw Error("Laporan " + req.kode_laporan + " periode " + periode + " dengan jenis pelaporan " +
                req.jenis_pelaporan + " sudah ada.");
  // Looked up before the insert: afterwards the new report's own row would match the query and
  // could be chosen as its own source.
  if (copy_newest) source = NewestPrefix(*pool, req.kode_laporan);

  int64_t id = 0;
  try {
    const db::ExecResult r = pool->Exec(
        "INSERT INTO status_pelaporan (kode_laporan, nama_laporan, periode, tahun, bulan, "
        "status_lapor, tanggal_dibuat, dibuat_oleh, jenis_pelaporan, no_surat, prefix_table) "
        "VALUES (?, ?, ?, ?, ?, 'Draft', NOW(), ?, ?, ?, ?)",
        {req.kode_laporan, nama, periode, req.tahun, bulan, req.dibuat_oleh, req.jenis_pelaporan,
         no_surat, prefix});
    id = static_cast<int64_t>(r.last_insert_id);
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [RBB Service] Gagal insert status_pelaporan: {}", e.what());
    throw Wrap("gagal insert status_pelaporan", e);
  }

  duplicateDataToTables(svc, ctx, req.kode_laporan, prefix, source);

  nlohmann::ordered_json o;
  o["id"] = id;
  o["kodeLaporan"] = req.kode_laporan;
  o["kode_laporan"] = req.kode_laporan;
  o["namaLaporan"] = nama;
  o["nama_laporan"] = nama;
  o["periode"] = periode;
  o["jenisPelaporan"] = req.jenis_pelaporan;
  o["jenis_pelaporan"] = req.jenis_pelaporan;
  o["modalInti"] = req.modal_inti;
  o["modal_inti"] = req.modal_inti;
  o["nomorSurat"] = req.nomor_surat;
  o["no_surat"] = req.nomor_surat;
  o["prefixTable"] = prefix;
  o["prefix_table"] = prefix;
  o["statusLapor"] = "Draft";
  o["status_lapor"] = "Draft";
  return o;
}

void duplicateDataToTables(RbbService& svc, const Context& ctx, std::string_view kode_laporan,
                           std::string_view prefix, std::string_view source_prefix) {
  // Takes the pool without NeedPool, which lets a missing database end the call quietly instead of
  // throwing.
  const db::PoolPtr pool = svc.Pool();
  if (!pool || !IsValidPrefix(prefix)) return;
  const bool has_source = !source_prefix.empty() && IsValidPrefix(source_prefix);
  const std::string main = svc.MainName();
  const std::string reporting = svc.GetDbNamePelaporan();
  try {
    // A failure here does not stop the work, as the database may exist already; if it does not,
    // each CREATE TABLE below logs its own error.
    pool->Exec("CREATE DATABASE IF NOT EXISTS " + db::QuoteDatabase(reporting));
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ Gagal membuat database pelaporan {}: {}", reporting, e.what());
  }
  (void)svc.EnsureMasterTables(ctx);

  for (const std::string& master : MasterTablesFor(kode_laporan)) {
    const std::string name = ReportTableName(prefix, master);
    const std::string target = db::QuoteIdent(reporting, name);
    const std::string base = db::QuoteIdent(main, master);
    try {
      pool->Exec("CREATE TABLE IF NOT EXISTS " + target + " LIKE " + base);
    } catch (const std::exception& e) {
      ROVALT_LOG("❌ Gagal CREATE TABLE {} LIKE {}: {}", target, base, e.what());
      // One table that cannot be made does not keep the others from being made.
      continue;
    }
    // IF NOT EXISTS leaves a table from earlier as it was, possibly with an older layout, so the
    // schema is ensured in either case.
    svc.ensureTableSchema(ctx, reporting, name, master);
    if (IsPdfFormTable(master)) continue;

    bool copied = false;
    if (has_source) {
      const std::string src_name = ReportTableName(source_prefix, master);
      if (svc.tableExists(ctx, reporting, src_name)) {
        // The source is brought to the current schema first, so that the two tables share as many
        // columns as possible.
        svc.ensureTableSchema(ctx, reporting, src_name, master);
        try {
          copied = CopySharedColumns(*pool, reporting, src_name, reporting, name);
        } catch (const std::exception& e) {
          ROVALT_LOG("⚠️ Gagal menyalin {} ke {}: {}", src_name, name, e.what());
        }
      }
    }
    // A source table that was read but empty counts as copied, so the new table then stays empty
    // too. The master's rows are used only when there is no source table, no shared column or a
    // failed copy.
    if (copied) continue;
    try {
      CopySharedColumns(*pool, main, master, reporting, name);
    } catch (const std::exception&) {
      // A table that still holds the master's ids keeps them; nothing to add.
    }
  }
}

nlohmann::ordered_json GetLaporanList(RbbService& svc, const Context& ctx,
                                      std::string_view kode_laporan) {
  ctx.Check();
  const std::string code(kode_laporan);
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  // Another module's code is answered without touching the database; an empty code means both of
  // this module's codes.
  if (!code.empty() && !IsModuleCode(code)) return list;
  const db::PoolPtr pool = NeedPool(svc);
  std::string sql =
      "SELECT id, kode_laporan, nama_laporan, periode, tahun, bulan, status_lapor, "
      "DATE_FORMAT(tanggal_dibuat, '%Y-%m-%d %H:%i:%s'), dibuat_oleh, jenis_pelaporan, "
      "no_surat, prefix_table FROM status_pelaporan WHERE ";
  std::vector<db::Value> args;
  if (code.empty()) {
    sql += "kode_laporan IN ('RBBPRK27','REBPRK27')";
  } else {
    sql += "kode_laporan = ?";
    args.emplace_back(code);
  }
  sql += " ORDER BY periode DESC, id DESC";
  db::ResultSet rs;
  try {
    rs = pool->Query(sql, args);
  } catch (const std::exception& e) {
    throw Wrap("gagal membaca daftar laporan", e);
  }
  for (const db::Row& r : rs.rows) list.push_back(ListObject(r));
  return list;
}

void UpdateLaporan(RbbService& svc, const Context& ctx, const UpdateLaporanRequest& req) {
  const std::string no_surat = StoredNoSurat(req.nomor_surat, req.modal_inti);
  // An empty kind is allowed here and means "leave it as it is".
  if (!req.jenis_pelaporan.empty()) CheckKind(req.jenis_pelaporan);
  ctx.Check();
  const db::PoolPtr pool = NeedPool(svc);
  std::string kind = req.jenis_pelaporan;
  // The UPDATE sets the kind in any case, so the stored one is read to be written back. When no
  // row matches, the UPDATE matches none either.
  if (kind.empty()) {
    const db::ResultSet rs = pool->Query(
        "SELECT jenis_pelaporan FROM status_pelaporan WHERE id = ? AND kode_laporan IN "
        "('RBBPRK27','REBPRK27')",
        {req.id});
    if (!rs.rows.empty()) kind = CellText(rs.rows.front(), 0);
  }
  // The letter number is replaced even when the request leaves it blank, and a capital of 0
  // removes the stored one. prefix_table is not touched, so the report keeps its table names after
  // a change of kind.
  pool->Exec(
      "UPDATE status_pelaporan SET jenis_pelaporan = ?, no_surat = ?, tanggal_update = NOW() "
      "WHERE id = ? AND kode_laporan IN ('RBBPRK27','REBPRK27')",
      {kind, no_surat, req.id});
}

void DeleteLaporan(RbbService& svc, const Context& ctx, int64_t id) {
  ctx.Check();
  const db::PoolPtr pool = NeedPool(svc);
  const std::string not_found = "laporan dengan ID " + std::to_string(id) + " tidak ditemukan";
  db::ResultSet rs;
  try {
    // Selected by id alone, without the module's codes, so that a row of another module can be
    // named in the error below.
    rs = pool->Query("SELECT prefix_table, kode_laporan FROM status_pelaporan WHERE id = ?", {id});
  } catch (const std::exception& e) {
    throw Wrap(not_found, e);
  }
  if (rs.rows.empty()) throw Wrap(not_found, "tidak ada di register");
  const db::Row& r = rs.rows.front();
  // Both cells are dereferenced next, so a NULL has to be ruled out here.
  if (r.size() < 2 || !r[0] || !r[1]) throw Wrap(not_found, "prefix atau kode laporan kosong");
  const std::string prefix = *r[0], kode = *r[1];
  if (!IsModuleCode(kode)) throw Wrap(not_found, "bukan laporan RBB/REB (" + kode + ")");
  // A prefix read back from the register names tables to drop: it is checked like a request's.
  if (!IsValidPrefix(prefix)) throw Wrap(not_found, "prefixTable tidak valid: " + prefix);
  const std::string reporting = svc.GetDbNamePelaporan();
  // The tables go before the row, since the row holds the only prefix this function has to find
  // them by.
  for (const std::string& master : MasterTablesFor(kode)) {
    try {
      pool->Exec("DROP TABLE IF EXISTS " +
                 db::QuoteIdent(reporting, ReportTableName(prefix, master)));
    } catch (const std::exception&) {
      // A table that cannot be dropped is left; the register row still goes.
    }
  }
  pool->Exec(
      "DELETE FROM status_pelaporan WHERE id = ? AND kode_laporan IN ('RBBPRK27','REBPRK27')",
      {id});
}

// Accepts a report of either code. SaveFormData treats NotFound differently from other exceptions,
// so the type thrown here matters.
void RequireReportOnPrefix(RbbService& svc, const std::string& prefix) {
  const service::ReportTarget t{svc.Pool(), svc.MainName(), svc.GetDbNamePelaporan()};
  if (!service::PrefixRegistered(t, {kKodeRbb, kKodeReb}, prefix))
    throw NotFound("laporan dengan prefix " + prefix + " tidak ditemukan");
}

}  // namespace rovalt::rbb
