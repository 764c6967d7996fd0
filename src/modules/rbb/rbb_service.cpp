/*
 * Keeps the pool and database names behind a reader/writer lock and turns a report's register row
 * into an RbbReport. The setters take the lock exclusively and clear the checked-table set, while
 * the getters hand out copies under a shared hold. FindReport therefore queries through its own
 * pool copy with no lock held, then passes no_surat through splitNoSuratModal to fill the derived
 * fields.
 */
#include "modules/rbb/rbb_service.h"

#include <charconv>

#include "modules/rbb/rbb_catalog.h"
#include "modules/rbb/rbb_sql_util.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::rbb {
namespace {

std::string MainOrDefault(std::string_view name) {
  std::string n(utils::TrimSpace(name));
  return n.empty() ? std::string("bpr_db") : n;
}

}  // namespace

// The letter number is kept untrimmed, unlike the capital. "A/1|" gives ("A/1", 0, true), so
// has_modal tells an unreadable capital from a missing bar.
NoSuratParts splitNoSuratModal(std::string_view no_surat) {
  NoSuratParts out;
  const size_t bar = no_surat.find('|');
  if (bar == std::string_view::npos) {
    out.nomor_surat = std::string(no_surat);
    return out;
  }
  out.nomor_surat = std::string(no_surat.substr(0, bar));
  out.has_modal = true;
  const std::string_view digits = utils::TrimSpace(no_surat.substr(bar + 1));
  // Reading stops at the first character that is not part of the number ("12abc" is 12).
  std::string_view num = digits;
  // std::from_chars accepts a minus but no plus, so "+250" would otherwise read as nothing.
  if (!num.empty() && num.front() == '+') num.remove_prefix(1);
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(num.data(), num.data() + num.size(), v);
  // No digits or a number beyond int64 leaves modal_inti at 0.
  if (ec == std::errc() && end != num.data()) out.modal_inti = v;
  return out;
}

RbbService::RbbService(db::PoolPtr pool, std::string main_name, SettingFn settings)
    : db_(std::move(pool)), settings_(std::move(settings)) {
  main_name_ = MainOrDefault(main_name);
  // Built from the member, not the argument, so a blank name gives "bpr_db_pelaporan".
  pelaporan_name_ = main_name_ + "_pelaporan";
}

void RbbService::SetDB(db::PoolPtr pool) {
  std::unique_lock lock(mu_);
  db_ = std::move(pool);
  schema_checked_.clear();
}

void RbbService::SetDBName(const std::string& main_name) {
  const std::string n(utils::TrimSpace(main_name));
  // Returning here also keeps the checked-table set, as nothing has changed.
  if (n.empty()) return;
  std::unique_lock lock(mu_);
  main_name_ = n;
  pelaporan_name_ = n + "_pelaporan";
  schema_checked_.clear();
}

void RbbService::Repoint(db::PoolPtr pool, const std::string& main_name) {
  const std::string n(utils::TrimSpace(main_name));
  std::unique_lock lock(mu_);
  db_ = std::move(pool);
  // A blank name keeps both old names, but the pool is still replaced and the checks are still
  // dropped.
  if (!n.empty()) {
    main_name_ = n;
    pelaporan_name_ = n + "_pelaporan";
  }
  schema_checked_.clear();
}

db::PoolPtr RbbService::Pool() const {
  std::shared_lock lock(mu_);
  return db_;
}

std::string RbbService::MainName() const {
  std::shared_lock lock(mu_);
  return main_name_;
}

std::string RbbService::GetDbNamePelaporan() const {
  std::shared_lock lock(mu_);
  return pelaporan_name_;
}

std::string RbbService::Setting(const std::string& key) const {
  // Read without the lock: settings_ is set in the constructor and no setter replaces it.
  return settings_ ? settings_(key) : std::string();
}

std::optional<RbbReport> RbbService::FindReport(const Context& ctx, std::string_view prefix,
                                                std::string_view code) const {
  ctx.Check();
  const db::PoolPtr pool = Pool();
  if (!pool) throw Error("gagal membaca register laporan: koneksi database belum siap");
  // The register is shared with other report modules on the same prefix: only this module's
  // two codes identify its reports.
  std::string sql =
      "SELECT id, kode_laporan, nama_laporan, periode, tahun, bulan, status_lapor, "
      "jenis_pelaporan, no_surat, prefix_table, dibuat_oleh, "
      "DATE_FORMAT(tanggal_dibuat, '%Y-%m-%d %H:%i:%s'), "
      "DATE_FORMAT(tanggal_update, '%Y-%m-%d %H:%i:%s') "
      "FROM status_pelaporan WHERE prefix_table = ? AND kode_laporan IN ('RBBPRK27','REBPRK27')";
  std::vector<db::Value> args{std::string(prefix)};
  const std::string want = utils::Upper(utils::TrimSpace(code));
  // The fixed code list above still applies, so a code outside those two finds no row and gives
  // nullopt. " rbbprk27 " matches as RBBPRK27.
  if (!want.empty()) {
    sql += " AND kode_laporan = ?";
    args.emplace_back(want);
  }
  sql += " ORDER BY id DESC LIMIT 1";
  db::ResultSet rs;
  try {
    rs = pool->Query(sql, args);
  } catch (const std::exception& e) {
    throw Wrap("gagal membaca register laporan", e);
  }
  if (rs.rows.empty()) return std::nullopt;
  const db::Row& r = rs.rows.front();
  RbbReport rep;
  try {
    // std::stoll throws on empty or non-numeric text; the report is then still returned, with id
    // 0.
    rep.id = std::stoll(CellText(r, 0));
  } catch (const std::exception&) {
    rep.id = 0;
  }
  // The indexes follow the SELECT list, so a column added in its middle shifts those after it.
  rep.kode_laporan = CellText(r, 1);
  rep.nama_laporan = CellText(r, 2);
  rep.periode = CellText(r, 3);
  rep.tahun = CellText(r, 4);
  rep.bulan = CellText(r, 5);
  rep.status_lapor = CellText(r, 6);
  rep.jenis_pelaporan = CellText(r, 7);
  rep.no_surat = CellText(r, 8);
  rep.prefix_table = CellText(r, 9);
  rep.dibuat_oleh = CellText(r, 10);
  rep.tanggal_dibuat = CellText(r, 11);
  rep.tanggal_update = CellText(r, 12);
  const NoSuratParts parts = splitNoSuratModal(rep.no_surat);
  rep.nomor_surat = parts.nomor_surat;
  rep.modal_inti = parts.modal_inti;
  rep.has_modal = parts.has_modal;
  return rep;
}

}  // namespace rovalt::rbb
