// The liability row rules on source rows written as the server hands them over: amounts,
// reference codes and their defaults, the date rules, and the column order of the table registry.

#include "modules/scv/scv_dk_rows.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "pkg/tablemap/table_map.h"
#include "pkg/utils/ref_mapping_manager.h"
#include "pkg/utils/strings.h"
#include "scv_row_test_support.h"

namespace rovalt::scv {
namespace {

using rowcase::B;
using rowcase::Cells;
using rowcase::DropHash;
using utils::CellDateTime;
using utils::DbValue;

// The seeded mappings: collectibility 1–5 as themselves, H as "H", 6 and 9 as "h"; collateral
// 1–3 → 100, 4–7 → 200, 8 → 300; kind and business category by account.
class MapCodes final : public RefCodes {
 public:
  // The value is trimmed and lower-cased before the search, so " H " finds the entry under "h" and
  // answers "H". A value with no entry gives an empty string, which the row builder turns into the
  // column's default.
  std::string ByValue(std::string_view table, std::string_view value) override {
    // at() throws for a table that is not listed, so a wrong table name fails the test instead of
    // looking like a value without a code.
    const auto& m = values_.at(std::string(table));
    const auto it = m.find(utils::Lower(utils::TrimSpace(value)));
    return it == m.end() ? "" : it->second;
  }
  std::string ByKey(std::string_view table, std::string_view key) override {
    const auto& m = keys_.at(std::string(table));
    // A key is only trimmed, not lower-cased: " A1 " would find "A1", "a1" would not.
    const auto it = m.find(std::string(utils::TrimSpace(key)));
    return it == m.end() ? "" : it->second;
  }

 private:
  using M = std::map<std::string, std::string>;
  // The inner keys must be in lower case, because ByValue lowers what it looks for; an entry under
  // "H" could never be found. The values 6 and 9 answer a lower-case "h" so that the upper-casing
  // done by the row shows in the result.
  std::map<std::string, M> values_ = {
      {"scv_ref_kolektibilitas",
       {{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}, {"5", "5"}, {"h", "H"}, {"6", "h"},
        {"9", "h"}}},
      {"scv_ref_jenis_agunan",
       {{"1", "100"}, {"2", "100"}, {"3", "100"}, {"4", "200"}, {"5", "200"}, {"6", "200"},
        {"7", "200"}, {"8", "300"}}},
  };
  // A2 is listed with an empty code, while an account such as B9 is not listed. ByKey answers an
  // empty string for both, and the row cases expect the same defaults from both, '03' and '4'.
  std::map<std::string, M> keys_ = {
      {"scv_ref_jenis_kewajiban", {{"A1", "01"}, {"A2", ""}}},
      {"scv_ref_kategori_usaha", {{"A1", "1"}, {"A2", ""}}},
  };
};

TEST(ScvDkRows, ColumnsFollowTheTableRegistry) {
  const auto& def = tablemap::ScvTableRegistry().at("DK");
  // This has to stop the test, since the loop below runs to the registry's size and indexes both
  // lists; a shorter kKewajibanColumns would be read past its end.
  ASSERT_EQ(def.Columns.size(), kKewajibanColumns.size());
  for (size_t i = 0; i < def.Columns.size(); ++i) {
    // Names are compared by position, so two swapped columns fail even though both names exist;
    // the streamed index tells where.
    EXPECT_EQ(def.Columns[i].Name, kKewajibanColumns[i]) << i;
  }
}

// The second argument of safeDate is what it returns when it finds no usable date. "DEF" cannot be
// mistaken for a date, so a fallback is always visible in the result.
TEST(ScvDkRows, SafeDate) {
  auto day = [](int y, int m, int d) { return DbValue::Time(CellDateTime{y, m, d}); };
  // The boundary is 1901-01-01, the first day kept; 1900-12-31 already falls back. Eight digits
  // skip the calendar check, so 20241399 survives where 2024-02-30 does not, yet 00010101 still
  // falls back. The text built with a length of 11 carries the zero byte after its ten characters;
  // without the explicit length the string would end before it and the case would repeat the plain
  // date.
  const std::pair<DbValue, const char*> cases[] = {
      {day(2024, 3, 10), "20240310"},
      {DbValue::Time(CellDateTime{2024, 3, 10, 8, 15, 0}), "20240310"},
      {day(1901, 1, 1), "19010101"},
      {day(1900, 12, 31), "DEF"},
      {DbValue::Time(CellDateTime{}), "DEF"},
      {DbValue::Null(), "DEF"},
      {B("  2024-03-10 "), "20240310"},
      {B("2024-03-10 08:15:00"), "20240310"},
      {B("1900-05-01"), "DEF"},
      {B("1901-01-01"), "19010101"},
      {B(""), "DEF"},
      {B("   "), "DEF"},
      {B("null"), "DEF"},
      {B(" NuLL "), "DEF"},
      {B("0000-00-00"), "DEF"},
      {B("00010101"), "DEF"},
      {B("0001-12-31"), "DEF"},
      {B("20240310"), "20240310"},
      {B("20241399"), "20241399"},  // eight digits are kept unread
      {B("2024031"), "DEF"},
      {B("2024/03/10"), "DEF"},
      {B("2024-02-30"), "DEF"},
      {B("x2024-03-10"), "DEF"},
      {B("2024-3-10xx"), "DEF"},
      {DbValue::Bytes(std::string("2024-03-10\0", 11)), "20240310"},
      {DbValue::Int(20240310), "DEF"},  // only a text keeps eight digits
      {DbValue::Float(1.5), "DEF"},
  };
  for (const auto& [value, want] : cases) {
    EXPECT_EQ(safeDate(value, "DEF"), want) << utils::GetString(value);
  }
}

TEST(ScvDkRows, RowRules) {
  // The amounts are chosen to trigger both balance rules at once. The limit of 5,000,000 is below
  // the balance of 6,000,000 and is raised to it, and the principal arrears of 7,000,000 are cut
  // down to it. The interest of 1234.50 rounds to 1235.
  const Cells base = {
      {"nasabah_id", B("C1")},         {"no_rekening", B("A1")},
      {"kolektibilitas", B("2")},      {"jml_pinjaman", B("5000000.00")},
      {"baki_debet", B("6000000.00")}, {"tunggakan_pokok", B("7000000.00")},
      {"tunggakan_bunga", B("1234.50")}, {"jenis_agunan", B("1")},
      {"tgl_realisasi", DbValue::Time(CellDateTime{2024, 3, 10})},
      {"tgl_jatuh_tempo", DbValue::Time(CellDateTime{2027, 3, 10})},
      {"nama_nasabah", B("not read")},
  };
  struct Case {
    const char* label;
    // Source cells that replace those of the same name in base; an empty set runs base as it is.
    Cells over;
    // Expected values written as SQL literals: texts in quotes, amounts bare.
    rowcase::Want want;
  };
  // Rounding goes away from zero on both sides: 2,500,000.50 gives 2500001 and -2.5 gives -3, so
  // negative arrears are not raised to 0 here. The maturity is compared with the start after the
  // start has been settled: a start in 1900 becomes 19000101 and the 2027 maturity stands, while a
  // maturity of 2023-12-31 against a start of 2024-03-10 becomes 20240310. The account " A#1 "
  // must be cleaned before its lookups, or its kind and category would be the defaults.
  const Case cases[] = {
      {"limit below balance, arrears above it",
       {},
       {{"detail", "'D'"}, {"cif", "'C1'"}, {"no_rekening", "'A1'"}, {"jenis_kewajiban", "'01'"},
        {"kolek", "'2'"}, {"plafon", "6000000"}, {"baki_debet", "6000000"},
        {"tunggakan_pokok", "6000000"}, {"tunggakan_bunga", "1235"}, {"jenis_agunan", "'100'"},
        {"tgl_mulai", "'20240310'"}, {"tgl_jt", "'20270310'"}, {"kategori_usaha", "'1'"}}},
      {"limit above balance, texts with commas, halves away from zero",
       {{"jml_pinjaman", B(" 10,000,000.40 ")}, {"baki_debet", B("2,500,000.50")},
        {"tunggakan_pokok", B("-0.5")}, {"tunggakan_bunga", B("-2.5")}},
       {{"plafon", "10000000"}, {"baki_debet", "2500001"}, {"tunggakan_pokok", "-1"},
        {"tunggakan_bunga", "-3"}}},
      {"unreadable and missing amounts are 0",
       {{"jml_pinjaman", B("lima juta")}, {"baki_debet", DbValue::Null()},
        {"tunggakan_pokok", B("")}},
       {{"plafon", "0"}, {"baki_debet", "0"}, {"tunggakan_pokok", "0"}}},
      {"written off",
       {{"kolektibilitas", B(" H ")}, {"jenis_agunan", B("8")}, {"tunggakan_bunga", B("0")}},
       {{"kolek", "'H'"}, {"jenis_agunan", "'300'"}, {"tunggakan_bunga", "0"}}},
      {"a lower-case code is reported upper-cased",
       {{"kolektibilitas", B("9")}, {"jenis_agunan", B("5")}},
       {{"kolek", "'H'"}, {"jenis_agunan", "'200'"}}},
      {"no code: defaults",
       {{"no_rekening", B("B9")}, {"kolektibilitas", B("7")}, {"jenis_agunan", B("")}},
       {{"no_rekening", "'B9'"}, {"jenis_kewajiban", "'03'"}, {"kolek", "'1'"},
        {"jenis_agunan", "'300'"}, {"kategori_usaha", "'4'"}}},
      {"an empty code: defaults",
       {{"no_rekening", B("A2")}, {"kolektibilitas", DbValue::Null()}},
       {{"jenis_kewajiban", "'03'"}, {"kolek", "'1'"}, {"kategori_usaha", "'4'"}}},
      {"keys are cleaned, the account before its lookups; an emptied key stays empty",
       {{"nasabah_id", B("##")}, {"no_rekening", B(" A#1 ")}},
       {{"cif", "''"}, {"no_rekening", "'A1'"}, {"jenis_kewajiban", "'01'"},
        {"kategori_usaha", "'1'"}}},
      {"no start: 1900-01-01, and the maturity follows it",
       {{"tgl_realisasi", DbValue::Null()}, {"tgl_jatuh_tempo", DbValue::Null()}},
       {{"tgl_mulai", "'19000101'"}, {"tgl_jt", "'19000101'"}}},
      {"zero dates",
       {{"tgl_realisasi", DbValue::Time(CellDateTime{})}, {"tgl_jatuh_tempo", B("0000-00-00")}},
       {{"tgl_mulai", "'19000101'"}, {"tgl_jt", "'19000101'"}}},
      {"a start in 1900",
       {{"tgl_realisasi", DbValue::Time(CellDateTime{1900, 5, 1})}},
       {{"tgl_mulai", "'19000101'"}, {"tgl_jt", "'20270310'"}}},
      {"no maturity: the start",
       {{"tgl_jatuh_tempo", DbValue::Null()}},
       {{"tgl_mulai", "'20240310'"}, {"tgl_jt", "'20240310'"}}},
      {"a maturity before the start: the start",
       {{"tgl_jatuh_tempo", B("2023-12-31")}},
       {{"tgl_mulai", "'20240310'"}, {"tgl_jt", "'20240310'"}}},
      {"eight-digit texts",
       {{"tgl_realisasi", B("20240310")}, {"tgl_jatuh_tempo", B("20240311")}},
       {{"tgl_mulai", "'20240310'"}, {"tgl_jt", "'20240311'"}}},
  };
  // One instance serves all cases, as its lookups only read the maps and leave nothing behind for
  // the next case.
  MapCodes codes;
  for (const Case& c : cases) {
    const auto got = BuildKewajibanRow(rowcase::Row(base, c.over), codes, DropHash);
    rowcase::ExpectColumns(kKewajibanColumns, got, c.want, c.label);
  }
}

// The values as bound land as the table declares them: YYYYMMDD texts as days, whole amounts.
TEST(ScvDkRows, RowsStoreAsTheTableDeclares) {
  rovalt::testing::Bank bank;
  rowcase::CreateTemplates(bank, {"scv_kewajiban"});
  // The balance of 6000000.49 rounds down to 6000000, and both the limit and the principal arrears
  // end at that figure. The interest of 0.5 rounds up to 1. The start carries a time, which is
  // dropped, and the maturity comes as eight digits, so both text forms of a date reach the table.
  const rowcase::Cells loan = {
      {"nasabah_id", B("C1")},        {"no_rekening", B("A1")},
      {"kolektibilitas", B("h")},     {"jml_pinjaman", B("5000000.00")},
      {"baki_debet", B("6000000.49")}, {"tunggakan_pokok", B("7000000")},
      {"tunggakan_bunga", B("0.5")},  {"jenis_agunan", B("8")},
      {"tgl_realisasi", B("2024-03-10 08:00:00")}, {"tgl_jatuh_tempo", B("20270310")},
  };
  MapCodes codes;
  // The second row covers the fallbacks: both dates are missing and become 1900-01-01, and the
  // customer key "#" is cleaned down to nothing. It is stored as an empty text, seen as the gap in
  // "D||A1".
  rowcase::Insert(bank, "scv_kewajiban", kKewajibanColumns,
                  {BuildKewajibanRow(rowcase::Row(loan, {}), codes, DropHash),
                   BuildKewajibanRow(rowcase::Row(loan, {{"tgl_realisasi", DbValue::Null()},
                                                         {"tgl_jatuh_tempo", DbValue::Null()},
                                                         {"nasabah_id", B("#")}}),
                                     codes, DropHash)});
  EXPECT_EQ(rowcase::Stored(bank, "scv_kewajiban", kKewajibanColumns),
            (std::vector<std::string>{
                "D|C1|A1|01|H|6000000|6000000|6000000|1|300|2024-03-10|2027-03-10|1",
                "D||A1|01|H|6000000|6000000|6000000|1|300|1900-01-01|1900-01-01|1"}));
}

// The codes as production finds them: the patcher's seeded lists through the mapping manager,
// the kind and category from the core loan table by account.
TEST(ScvDkRows, SeededMappingsThroughTheManager) {
  rovalt::testing::Bank bank;
  rowcase::CreateTemplates(bank, {"scv_ref_jenis_kewajiban", "scv_ref_kolektibilitas",
                                  "scv_ref_jenis_agunan", "scv_ref_kategori_usaha"});
  bank.Exec("CREATE TABLE " + bank.M("kredit") +
            " (no_rekening VARCHAR(20) PRIMARY KEY, bi_sifat VARCHAR(2), kode_jenis_usaha "
            "VARCHAR(2))");
  // A2 has a category value, 9, that the seeded list does not hold, and A3 has no loan at all.
  // Both end at category '4', but A2 still gets its kind '02' while A3 gets the default '03'.
  bank.Exec("INSERT INTO " + bank.M("kredit") + " VALUES ('A1', '1', '2'), ('A2', '2', '9')");
  utils::RefMappingManager manager(bank.pools().GetMain());
  // The codes are built on the manager and the manager on the bank's pool, so this order of
  // declaration also destroys them in reverse, each before what it was built on.
  RefMappingCodes codes(manager);
  struct Case {
    const char* account;
    const char* kolek;
    const char* agunan;
    rowcase::Want want;
  };
  const Case cases[] = {
      {"A1", "2", "1",
       {{"jenis_kewajiban", "'01'"}, {"kolek", "'2'"}, {"jenis_agunan", "'100'"},
        {"kategori_usaha", "'2'"}}},
      {"A2", " H ", "8",
       {{"jenis_kewajiban", "'02'"}, {"kolek", "'H'"}, {"jenis_agunan", "'300'"},
        {"kategori_usaha", "'4'"}}},  // an unlisted category value: the default
      {"A3", "9", "5",
       {{"jenis_kewajiban", "'03'"}, {"kolek", "'H'"}, {"jenis_agunan", "'200'"},
        {"kategori_usaha", "'4'"}}},
      {"A1", "7", "",
       {{"kolek", "'1'"}, {"jenis_agunan", "'300'"}}},
  };
  for (const Case& c : cases) {
    // Only the three cells that lead to codes are given, and the cases name only code columns;
    // amounts, dates and the customer key are left out.
    const auto got = BuildKewajibanRow(
        rowcase::Row({{"no_rekening", B(c.account)}, {"kolektibilitas", B(c.kolek)},
                      {"jenis_agunan", B(c.agunan)}},
                     {}),
        codes, DropHash);
    // The cases have no label of their own, so the inputs form one; the last case reads "A1/7/".
    rowcase::ExpectColumns(kKewajibanColumns, got, c.want,
                           std::string(c.account) + "/" + c.kolek + "/" + c.agunan);
  }
}

}  // namespace
}  // namespace rovalt::scv
