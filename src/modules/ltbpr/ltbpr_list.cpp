/*
 * Reads the register rows of this module from the main database in one query and turns them into a
 * JSON array under fixed reply keys. The select and kKeys are matched by position alone, so a
 * column added, dropped or moved in one must be changed in the other.
 */
#include "modules/ltbpr/ltbpr_list.h"

#include "modules/ltbpr/ltbpr_catalogue.h"
#include "modules/ltbpr/ltbpr_reply.h"
#include "pkg/database/database.h"
#include "pkg/logger/logger.h"

namespace rovalt::ltbpr {
namespace {

// Reply keys in the select's column order.
constexpr const char* kKeys[] = {"id",           "kode_laporan", "nama_laporan",    "periode",
                                 "dibuat",       "status_lapor", "dibuat_oleh",     "jenis_pelaporan",
                                 "no_surat",     "prefix_table"};

}  // namespace

void ListLaporan(const service::ReportTarget& t, http::Request&, http::Response& res) {
  if (!t.pool) return WriteFailure(res, 500, "99", "database utama belum terhubung");
  db::ResultSet rs;
  try {
    rs = t.pool->Query(
        "SELECT id, kode_laporan, nama_laporan, periode, DATE_FORMAT(tanggal_dibuat, '%Y-%m-%d'), "
        "status_lapor, dibuat_oleh, jenis_pelaporan, no_surat, prefix_table FROM " +
            db::QuoteIdent(t.main_name, "status_pelaporan") +
            " WHERE kode_laporan = ? ORDER BY periode DESC, id DESC",
        {std::string(kModuleCode)});
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [LTBPR] Gagal membaca daftar laporan: {}", e.what());
    return WriteFailure(res, 500, "99", "Gagal mengambil daftar laporan LTBPR");
  }
  // Created as an array so that an empty result is sent as [] and not null.
  json::OrderedJson list = json::OrderedJson::array();
  for (const db::Row& r : rs.rows) {
    json::OrderedJson item = json::OrderedJson::object();
    for (size_t i = 0; i < std::size(kKeys); ++i) {
      // A row shorter than kKeys yields null for the rest. The conditional makes a temporary,
      // which the const reference keeps alive for the iteration.
      const std::optional<std::string>& cell = i < r.size() ? r[i] : std::nullopt;
      if (!cell)
        item[kKeys[i]] = nullptr;
      else if (i == 0)
        item[kKeys[i]] = std::stoll(*cell);
      else
        item[kKeys[i]] = *cell;
    }
    list.push_back(std::move(item));
  }
  WriteOutcome(res, "00", "Sukses mengambil daftar laporan LTBPR", list);
}

}  // namespace rovalt::ltbpr
