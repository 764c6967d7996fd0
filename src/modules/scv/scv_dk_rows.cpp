/*
 * Turns one source row of a loan into the 13 bound values of a liability row, in three stages. The
 * texts, rounded amounts and dates are read first. The reference codes come next, two of them
 * looked up by the account number and two by a value from the row. Cross-field rules are applied
 * last, while the values are put in order. Unusable dates and missing codes are replaced by
 * defaults instead of failing the row.
 */
#include "modules/scv/scv_dk_rows.h"

#include <algorithm>
#include <cstdint>

#include "modules/scv/scv_deposito_helper.h"
#include "pkg/utils/ref_mapping_manager.h"
#include "pkg/utils/strings.h"

namespace rovalt::scv {

namespace {

constexpr std::string_view kRefJenisKewajiban = "scv_ref_jenis_kewajiban";
constexpr std::string_view kRefKolektibilitas = "scv_ref_kolektibilitas";
constexpr std::string_view kRefJenisAgunan = "scv_ref_jenis_agunan";
constexpr std::string_view kRefKategoriUsaha = "scv_ref_kategori_usaha";

// The rule shared by texts and printed values: the first ten characters as YYYY-MM-DD.
std::string LeadingIsoDay(std::string_view t, std::string_view fallback) {
  if (t.size() < 10 || t.find('-') == std::string_view::npos) return std::string(fallback);
  const auto ymd = ReadTanggal(t.substr(0, 10));
  // Years up to 1900 count as placeholders: "1900-12-31" gives the fallback, "1901-01-01" gives
  // "19010101".
  if (!ymd || static_cast<int>(ymd->year()) <= 1900) return std::string(fallback);
  return TanggalCompact(*ymd);
}

bool EightDigits(std::string_view t) {
  return t.size() == 8 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string OrDefault(std::string code, std::string_view fallback) {
  return code.empty() ? std::string(fallback) : code;
}

}  // namespace

std::vector<std::string> KewajibanRefTables() {
  return {std::string(kRefJenisKewajiban), std::string(kRefKolektibilitas),
          std::string(kRefJenisAgunan), std::string(kRefKategoriUsaha)};
}

std::string RefMappingCodes::ByValue(std::string_view ref_table, std::string_view value) {
  return manager_.GetKodeByVal(ref_table, value);
}

std::string RefMappingCodes::ByKey(std::string_view ref_table, std::string_view key) {
  return manager_.GetKodeFromRef(ref_table, key);
}

std::string safeDate(const utils::DbValue& value, std::string_view fallback) {
  using Kind = utils::DbValue::Kind;
  switch (value.kind) {
    case Kind::kNull:
      return std::string(fallback);
    case Kind::kDateTime:
      if (value.dt.IsZero() || value.dt.year <= 1900) return std::string(fallback);
      return TanggalCompact(std::chrono::year_month_day{
          std::chrono::year(value.dt.year), std::chrono::month(static_cast<unsigned>(value.dt.month)),
          std::chrono::day(static_cast<unsigned>(value.dt.day))});
    case Kind::kBytes:
    case Kind::kText: {
      const std::string text = utils::GetString(utils::NormalizeRawBytes(value));
      const std::string_view t = text;
      // These tests must come before the eight-digit one, which does not check the calendar:
      // "00000000" would otherwise be kept as a date.
      if (t.empty() || utils::Lower(t) == "null" || t.starts_with("0000") ||
          t.starts_with("0001")) {
        return std::string(fallback);
      }
      // A time part is ignored: "2024-03-15 10:20:30" gives "20240315".
      if (t.size() >= 10 && t.find('-') != std::string_view::npos) return LeadingIsoDay(t, fallback);
      if (EightDigits(t)) return text;
      return std::string(fallback);
    }
    default:
      // Undashed digits get no exception here: a value printed as 20240315 is shorter than ten
      // characters and falls back, while the same digits as text are kept.
      return LeadingIsoDay(utils::GetString(value), fallback);
  }
}

std::vector<db::Value> BuildKewajibanRow(const utils::RowMap& row, RefCodes& codes,
                                         const TextCleaner& name_safe) {
  const std::string cif = name_safe(ReadText(row, "nasabah_id"));
  const std::string account = name_safe(ReadText(row, "no_rekening"));

  const int64_t limit = RoundWhole(ReadNumber(row, "jml_pinjaman"));
  const int64_t balance = RoundWhole(ReadNumber(row, "baki_debet"));
  const int64_t principal_arrears = RoundWhole(ReadNumber(row, "tunggakan_pokok"));
  const int64_t interest_arrears = RoundWhole(ReadNumber(row, "tunggakan_bunga"));

  auto cell = [&](std::string_view column) {
    // A column missing from the row reads as NULL, so its date takes the fallback.
    const auto it = row.find(column);
    return it == row.end() ? utils::DbValue::Null() : it->second;
  };
  const std::string start = safeDate(cell("tgl_realisasi"), "19000101");
  std::string maturity = safeDate(cell("tgl_jatuh_tempo"), start);
  // Both texts are YYYYMMDD, so text order is date order. Start 20240315 with maturity 20240310
  // gives 20240315 for both.
  if (maturity < start) maturity = start;

  const std::string kind = OrDefault(codes.ByKey(kRefJenisKewajiban, account), "03");
  const std::string kolek =
      OrDefault(utils::Upper(codes.ByValue(kRefKolektibilitas, ReadText(row, "kolektibilitas"))), "1");
  const std::string collateral =
      OrDefault(codes.ByValue(kRefJenisAgunan, ReadText(row, "jenis_agunan")), "300");
  const std::string category = OrDefault(codes.ByKey(kRefKategoriUsaha, account), "4");

  // The values are bound by position, so this order must stay that of kKewajibanColumns. The limit
  // is never below the balance, and principal arrears never exceed it: limit 100, balance 120 and
  // arrears 150 are written as 120, 120 and 120.
  return {std::string("D"),
          cif,
          account,
          kind,
          kolek,
          std::max(limit, balance),
          balance,
          std::min(balance, principal_arrears),
          interest_arrears,
          collateral,
          start,
          maturity,
          category};
}

}  // namespace rovalt::scv
