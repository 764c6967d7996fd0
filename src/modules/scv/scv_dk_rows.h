#pragma once
// One liability row of the customer view: a loan read from the liability source query, with the
// deposit insurer's codes for its kind, collectibility, collateral and business category, turned
// into the values of one scv_kewajiban row. Database-free: the codes come through RefCodes.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "modules/scv/scv_row_read.h"
#include "pkg/database/database.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::utils {
class RefMappingManager;
}

namespace rovalt::scv {

// The reference-code lookups of the scv_ref_* tables; "" when the table gives no code.
class RefCodes {
 public:
  virtual ~RefCodes() = default;
  // The code whose value list holds `value` (trimmed, letter case ignored).
  virtual std::string ByValue(std::string_view ref_table, std::string_view value) = 0;
  // The code computed for the record key `key` (trimmed) from the core table the mapping names.
  virtual std::string ByKey(std::string_view ref_table, std::string_view key) = 0;
};

// The mapping tables a liability row is coded from; a run reloads these alone.
std::vector<std::string> KewajibanRefTables();

// The process's mapping manager seen as RefCodes. Thread-safe as the manager is; the manager
// must outlive it.
class RefMappingCodes final : public RefCodes {
 public:
  explicit RefMappingCodes(utils::RefMappingManager& manager) : manager_(manager) {}
  std::string ByValue(std::string_view ref_table, std::string_view value) override;
  std::string ByKey(std::string_view ref_table, std::string_view key) override;

 private:
  utils::RefMappingManager& manager_;
};

// The columns a liability row fills, in the order of the table registry's "DK" entry (the
// insert's column list; the auto-increment id is left to the table).
inline constexpr std::array<std::string_view, 13> kKewajibanColumns = {
    "detail",          "cif",          "no_rekening",     "jenis_kewajiban", "kolek",
    "plafon",          "baki_debet",   "tunggakan_pokok", "tunggakan_bunga", "jenis_agunan",
    "tgl_mulai",       "tgl_jt",       "kategori_usaha"};

// A date cell as YYYYMMDD, or `fallback` when it names no usable day:
//   a date: its day when the year is after 1900 (a zero date falls back);
//   a text, trimmed: "", "null" in any case, or a text beginning "0000"/"0001" falls back; ten
//     characters or more with a "-" whose first ten read YYYY-MM-DD give that day when the year
//     is after 1900; exactly eight digits are kept as they are (not checked as a day);
//   anything else through its printed form, read as the first ten characters as above.
// Pure.
std::string safeDate(const utils::DbValue& value, std::string_view fallback);

// The 13 values of kKewajibanColumns for one liability source row (columns by name:
// nasabah_id, no_rekening, kolektibilitas, jml_pinjaman, baki_debet, tunggakan_pokok,
// tunggakan_bunga, jenis_agunan, tgl_realisasi, tgl_jatuh_tempo). The customer key and the
// account pass through `name_safe`; a key it empties stays empty. Amounts are whole, rounded
// half away from zero; dates are YYYYMMDD texts. Pure but for the lookups.
std::vector<db::Value> BuildKewajibanRow(const utils::RowMap& row, RefCodes& codes,
                                         const TextCleaner& name_safe);

}  // namespace rovalt::scv
