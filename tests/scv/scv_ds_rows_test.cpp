// The deposit row rules on source rows written as the server hands them over, with rates,
// accruals and rollovers of the test's own: guarantee rates and categories, dates, rollovers,
// amounts, the holders' shares and the number prefixes.

#include "modules/scv/scv_ds_rows.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pkg/tablemap/table_map.h"
#include "scv_row_test_support.h"

namespace rovalt::scv {
namespace {

using rowcase::B;
using rowcase::Cells;
using rowcase::DropHash;
using utils::DbValue;

// Feeds one savings row, overridden case by case, through SimpananRowBuilder and checks chosen
// columns of the account row and of the holders' share rows it returns. The builder takes its
// guarantee rates, accruals and rollovers from a lookup object, which a fake here answers from
// maps that each test fills before building. The fake also checks that accruals and rollovers are
// asked for at the report date held in this constant, and notes which accounts were asked about.
// Expected values all follow from this date, the fake's rate periods and the base row, so changing
// one of them shifts results in several tests. The last test inserts built rows into real tables
// and reads them back.
constexpr const char* kD = "2025-12-31";

// Periods walked as the helper does, bounds inclusive; outside them the fallback rate.
class FakeLookups final : public DepositLookups {
 public:
  // Both bounds are ISO text, which sorts in date order, so plain string comparison is enough. An
  // empty end means the period is still open.
  struct Period {
    std::string start, end;
    double rate;
  };
  // From 2024-01-01 on, the periods neither overlap nor leave a gap, so their order in the list
  // does not change an answer. Earlier days match none and get the fallback: a start of 1900-01-01
  // gives 6.0. The open period from 2026 answers 0, which stands for a rate not yet set and is not
  // the same as the fallback.
  std::vector<Period> periods = {
      {"2026-01-01", "", 0},  // a rate not yet set
      {"2025-01-01", "2025-12-31", 6.25},
      {"2024-07-01", "2024-12-31", 6.50},
      {"2024-01-01", "2024-06-30", 6.75},
  };
  double fallback = 6.0;
  std::map<std::string, int64_t> accruals;
  std::map<std::string, Rollover> last, next;
  // Filled by accrual and rollover queries but not by rate queries, so a test can prove which
  // accounts caused such a lookup.
  std::set<std::string> accounts_asked;

  // The date arrives in whatever form the builder holds, so it is read and rewritten as ISO before
  // the comparison. Text that cannot be read as a date gives the fallback instead of failing,
  // which is how the 10/03/2024 case comes to expect 6.
  double RateAt(const std::string& date) override {
    const auto ymd = ReadTanggal(date);
    if (!ymd) return fallback;
    const std::string d = TanggalIso(*ymd);
    for (const Period& p : periods) {
      if (p.start <= d && (p.end.empty() || d <= p.end)) return p.rate;
    }
    return fallback;
  }
  // An account without an entry accrues 0, so a test needs to list only the accounts whose accrual
  // matters.
  int64_t Accrual(const std::string& account, const std::string& date) override {
    Asked(account, date);
    const auto it = accruals.find(account);
    return it == accruals.end() ? 0 : it->second;
  }
  Rollover LastRollover(const std::string& account, const std::string& date) override {
    Asked(account, date);
    return Find(last, account);
  }
  Rollover NextRollover(const std::string& account, const std::string& date) override {
    Asked(account, date);
    return Find(next, account);
  }

 private:
  // The date check uses EXPECT, so a wrong date marks the test as failed but the lookup still
  // answers and the remaining cases run.
  void Asked(const std::string& account, const std::string& date) {
    EXPECT_EQ(date, kD);
    accounts_asked.insert(account);
  }
  // A null result means the account has no rollover. That differs from a rollover row lacking
  // dates, such as D4 in the time deposit test, which still supplies a rate.
  static Rollover Find(const std::map<std::string, Rollover>& m, const std::string& account) {
    const auto it = m.find(account);
    return it == m.end() ? nullptr : it->second;
  }
};

// Builds a rollover row holding just the cells given, each passed through NormalizeRawBytes.
// Columns left out are absent from the map rather than null, and the builder has to cope with
// that.
Rollover Roll(const Cells& cells) {
  auto row = std::make_shared<utils::RowMap>();
  for (const auto& [k, v] : cells) (*row)[k] = utils::NormalizeRawBytes(v);
  return row;
}

// A plain savings account with one holder. Its rate of 6.25 equals the guarantee rate at the
// report date, so it sits exactly on the limit and still gets category 1. Its registration on
// 2024-03-10 falls in the 6.75 period, so a result of 6.25 or 6.75 shows which date the rate was
// taken at.
const Cells kBase = {
    {"joint_account", B("")},       {"nasabah_id", B("C1")},
    {"jenis_simpanan", B("TAB")},   {"no_rekening", B("R1")},
    {"status_dana", B("S")},        {"tgl_register", DbValue::Time({2024, 3, 10})},
    {"jenis_tingkat_bunga", B("1")}, {"suku_bunga", B("6.2500")},
    {"cashback", B("0.00")},        {"saldo_akhir", B("1000000.00")},
    {"saldo_blokir", B("0.00")},    {"alasan_blokir", B("")},
    {"tgl_jt", DbValue::Null()},
};

// The cells in over replace those of the base row. A case names in want just the columns it is
// about.
struct Case {
  const char* label;
  Cells over;
  rowcase::Want want;
};

void RunCases(FakeLookups& lookups, const SimpananPrefixes& prefixes,
              const std::vector<Case>& cases) {
  // One builder serves every case in the list, so a result that depended on an earlier row would
  // show up as a mismatch in a later one.
  const SimpananRowBuilder build(lookups, DropHash, prefixes, kD);
  for (const Case& c : cases) {
    const SimpananRow got = build.Build(rowcase::Row(kBase, c.over));
    rowcase::ExpectColumns(kSimpananColumns, got.account, c.want, c.label);
  }
}

// Built rows are plain value lists matched to columns by position, and tests here read cells by
// index. A column moved in the registry but not in these lists would put values under the wrong
// name, so order is checked as well as count.
TEST(ScvDsRows, ColumnsFollowTheTableRegistry) {
  const auto check = [](const char* key, const auto& columns) {
    const auto& def = tablemap::ScvTableRegistry().at(key);
    // The size check must come first because the loop indexes the registry's columns by the other
    // list's length. A failure here leaves only the lambda, so the second table is still checked.
    ASSERT_EQ(def.Columns.size(), columns.size()) << key;
    for (size_t i = 0; i < columns.size(); ++i) EXPECT_EQ(def.Columns[i].Name, columns[i]) << key;
  };
  check("DSN", kSimpananColumns);
  check("DSJ", kSimpananJointColumns);
}

TEST(ScvDsRows, RatesCategoriesAndDates) {
  FakeLookups lookups;
  // Term funds registered on 2026-02-01 find a rate of 0, so the rate at the start date, itself
  // pulled back to the report date, is used: 6 against 6.25 is category 1, where 6 against 0 would
  // be 2.B. Amounts are rounded before the result is read: a balance of 1,500,000.50 becomes
  // 1500001, and a block of 2,000,000 is cut down to that same figure.
  RunCases(lookups, {},
           {
               {"savings at the report date's rate",
                {},
                {{"detail", "'D'"}, {"klasifikasi_rekening", "'R'"}, {"jml_pemilik", "1"},
                 {"cif", "'C1'"}, {"jenis_simpanan", "'TAB'"}, {"no_rekening", "'R1'"},
                 {"status_dana", "'S'"}, {"tgl_mulai", "'20240310'"},
                 {"jenis_tingkat_bunga", "'1'"}, {"tingkat_bunga", "~6.25"},
                 {"tingkat_bunga_lps", "~6.25"}, {"kategori_bunga_simpanan", "'1'"},
                 {"bunga_accrual", "0"}, {"tgl_accrual_terakhir", "NULL"},
                 {"tgl_jt", "'2025-12-31'"}}},
               {"savings above it", {{"suku_bunga", B("6.26")}},
                {{"kategori_bunga_simpanan", "'2.B'"}, {"tingkat_bunga_lps", "~6.25"}}},
               {"a non-term account's own maturity is not read",
                {{"tgl_jt", B("2026-03-10")}},
                {{"tgl_jt", "'2025-12-31'"}}},
               {"term funds at their registration's rate; an empty maturity is no day",
                {{"status_dana", B("B#")}, {"suku_bunga", B("6.5")}},
                {{"status_dana", "'B'"}, {"tingkat_bunga_lps", "~6.75"},
                 {"kategori_bunga_simpanan", "'1'"}, {"tgl_jt", "'19700101'"}}},
               {"term funds' open maturity is the report date",
                {{"status_dana", B("B")}, {"suku_bunga", B("7")},
                 {"tgl_jt", DbValue::Time({1899, 12, 31})}},
                {{"kategori_bunga_simpanan", "'2.B'"}, {"tgl_jt", "'2025-12-31'"}}},
               {"term funds' maturity as eight digits",
                {{"status_dana", B("B")}, {"tgl_jt", B("2026-03-10 00:00:00")}},
                {{"tgl_jt", "'20260310'"}}},
               {"registered after the report date",
                {{"tgl_register", B("2026-02-01")}},
                {{"tgl_mulai", "'2025-12-31'"}, {"tingkat_bunga_lps", "~6.25"}}},
               {"a term rate not set yet: the start's, and the category follows it",
                {{"status_dana", B("B")}, {"tgl_register", B("2026-02-01")},
                 {"suku_bunga", B("6")}},
                {{"tgl_mulai", "'2025-12-31'"}, {"tingkat_bunga_lps", "~6.25"},
                 {"kategori_bunga_simpanan", "'1'"}}},
               {"an unreadable registration",
                {{"status_dana", B("B")}, {"tgl_register", B("10/03/2024")}},
                {{"tgl_mulai", "'19700101'"}, {"tingkat_bunga_lps", "~6"}}},
               {"amounts: whole, half away from zero; the block at most the balance",
                {{"cashback", B("12.50")}, {"saldo_akhir", B("1,500,000.50")},
                 {"saldo_blokir", B("2,000,000")}, {"alasan_blokir", B(" 02 ")},
                 {"jenis_tingkat_bunga", B("2")}},
                {{"cashback", "13"}, {"saldo", "1500001"}, {"nominal_blokir", "1500001"},
                 {"alasan_blokir", "'02'"}, {"jenis_tingkat_bunga", "'2'"}}},
               {"a block below the balance", {{"saldo_blokir", B("250000.49")}},
                {{"nominal_blokir", "250000"}, {"saldo", "1000000"}}},
               {"no holder key: \"1\"", {{"nasabah_id", B("")}}, {{"cif", "'1'"}}},
               {"a holder key cleaned away: \"1\"", {{"nasabah_id", B("###")}}, {{"cif", "'1'"}}},
           });
}

// A rollover replaces the row's own rate and dates, and the guarantee rate is then taken at the
// rollover's registration. D1 pays 7 against 6.75 for 2024-05-02, hence 2.B. D2's own 7 exceeds
// 6.25 and sets 2.B, which stays even though its rollover's 6 is below 6.5. The accrual date is
// the earlier of maturity and report date: 2025-08-01 for D2, 2025-12-31 for D1, which matures in
// 2026.
TEST(ScvDsRows, TimeDepositsRollOversAndAccruals) {
  FakeLookups lookups;
  lookups.accruals = {{"D1", 1234}, {"D3", 55}};
  // D1 also carries its old dates, so a builder reading the wrong pair would show 2023-05-02 as
  // the start. D4 has a rate alone and tests the default dates.
  lookups.last = {
      {"D1", Roll({{"suku_bunga_lama", B("7.0000")},
                   {"tgl_jt_baru", DbValue::Time({2026, 5, 2})},
                   {"tgl_registrasi_baru", DbValue::Time({2024, 5, 2})},
                   {"tgl_jt_lama", DbValue::Time({2024, 5, 2})},
                   {"tgl_registrasi_lama", DbValue::Time({2023, 5, 2})}})},
      {"D2", Roll({{"suku_bunga_lama", B("6.0000")},
                   {"tgl_jt_baru", DbValue::Time({2025, 8, 1})},
                   {"tgl_registrasi_baru", DbValue::Time({2024, 8, 1})}})},
      {"D4", Roll({{"suku_bunga_lama", B("5")}})},
  };
  // D1's entry is a decoy: with a last rollover present, its rate of 1 must not appear. D3 has
  // only a next rollover, whose old dates describe the term running at the report date; its new
  // dates lie beyond that term and must stay unused.
  lookups.next = {
      {"D1", Roll({{"suku_bunga_lama", B("1")}})},
      {"D3", Roll({{"suku_bunga_lama", B("6.0000")},
                   {"tgl_jt_lama", DbValue::Time({2026, 1, 15})},
                   {"tgl_registrasi_lama", DbValue::Time({2025, 1, 15})},
                   {"tgl_jt_baru", DbValue::Time({2027, 1, 15})},
                   {"tgl_registrasi_baru", DbValue::Time({2026, 1, 15})}})},
  };
  // A rate of 5 is below the fallback and each guarantee rate these cases meet, so 2.B can come
  // only from a rollover or from a case that raises the rate itself.
  const Cells dep = {{"jenis_simpanan", B("DEP")}, {"suku_bunga", B("5")}};
  // The case's cells must win over the shared ones, since D2 replaces the rate of 5 with 7.
  auto with = [&](const Cells& more) { return rowcase::Plus(dep, more); };
  RunCases(lookups, {},
           {
               {"the last rollover's rate above its registration's",
                with({{"no_rekening", B("D1")}}),
                {{"tingkat_bunga", "~7"}, {"tingkat_bunga_lps", "~6.75"},
                 {"kategori_bunga_simpanan", "'2.B'"}, {"tgl_mulai", "'2024-05-02'"},
                 {"tgl_jt", "'2026-05-02'"}, {"bunga_accrual", "1234"},
                 {"tgl_accrual_terakhir", "'2025-12-31'"}}},
               {"a rollover not above its rate keeps an earlier 2.B; matured: accrued to it",
                with({{"no_rekening", B("D2")}, {"suku_bunga", B("7")}}),
                {{"tingkat_bunga", "~6"}, {"tingkat_bunga_lps", "~6.5"},
                 {"kategori_bunga_simpanan", "'2.B'"}, {"tgl_mulai", "'2024-08-01'"},
                 {"tgl_jt", "'2025-08-01'"}, {"bunga_accrual", "0"},
                 {"tgl_accrual_terakhir", "'2025-08-01'"}}},
               {"only without a last one, the next, by its old dates",
                with({{"no_rekening", B("D3")}}),
                {{"tingkat_bunga", "~6"}, {"tingkat_bunga_lps", "~6.25"},
                 {"kategori_bunga_simpanan", "'1'"}, {"tgl_mulai", "'2025-01-15'"},
                 {"tgl_jt", "'2026-01-15'"}, {"bunga_accrual", "55"},
                 {"tgl_accrual_terakhir", "'2025-12-31'"}}},
               {"a rollover without dates",
                with({{"no_rekening", B("D4")}}),
                {{"tingkat_bunga", "~5"}, {"tgl_mulai", "'1900-01-01'"},
                 {"tingkat_bunga_lps", "~6"}, {"kategori_bunga_simpanan", "'1'"},
                 {"tgl_jt", "'2025-12-31'"}}},
               {"no rollover: the row's own rate and dates",
                with({{"no_rekening", B("D9")}, {"status_dana", B("B")},
                      {"tgl_jt", B("20250630")}}),
                {{"tingkat_bunga", "~5"}, {"tingkat_bunga_lps", "~6.75"},
                 {"kategori_bunga_simpanan", "'1'"}, {"tgl_mulai", "'20240310'"},
                 {"tgl_jt", "'20250630'"}, {"bunga_accrual", "0"},
                 {"tgl_accrual_terakhir", "'2025-06-30'"}}},
               {"a term deposit without maturity: accrued to that no-day",
                with({{"no_rekening", B("D9")}, {"status_dana", B("B")}}),
                {{"tgl_jt", "'19700101'"}, {"tgl_accrual_terakhir", "'1970-01-01'"}}},
           });
}

// The expected holders come from splitting the joint list at semicolons, cleaning each key,
// dropping empty and repeated ones, and putting the account's own holder in place of the first
// entry. So "X;A" held by A leaves one owner and is no joint account, while "Z;B" with an empty
// holder gives "1" and B.
TEST(ScvDsRows, HoldersShares) {
  struct ShareCase {
    const char* joint;
    const char* holder;
    const char* klasifikasi;
    int64_t owners;
    std::vector<std::pair<std::string, int64_t>> shares;
  };
  // Shares are whole percentages, with the remainder going to the first holder: three owners get
  // 33 each plus 1 for the first, and seven get 14 each, 98 in all, so the first has 16. The
  // list's order is kept, as A;G;F;E shows. A single owner yields no share rows.
  const ShareCase cases[] = {
      {"", "A", "R", 1, {}},
      {"A;B;C", "A", "J", 3, {{"A", 34}, {"B", 33}, {"C", 33}}},
      {"A;B;B", "A", "J", 2, {{"A", 50}, {"B", 50}}},
      {"X;A", "A", "R", 1, {}},
      {"A", "A", "R", 1, {}},
      {"A;A;B", "A", "J", 2, {{"A", 50}, {"B", 50}}},
      {"A;;B#;#;", "A", "J", 2, {{"A", 50}, {"B", 50}}},
      {"A;B;C;D;E;F;G", "A", "J", 7,
       {{"A", 16}, {"B", 14}, {"C", 14}, {"D", 14}, {"E", 14}, {"F", 14}, {"G", 14}}},
      {"A;G;F;E", "A", "J", 4, {{"A", 25}, {"G", 25}, {"F", 25}, {"E", 25}}},
      {"Z;B", "", "J", 2, {{"1", 50}, {"B", 50}}},
      {"Z;1", "", "R", 1, {}},
  };
  FakeLookups lookups;
  const SimpananRowBuilder build(lookups, DropHash, {}, kD);
  for (const ShareCase& c : cases) {
    const SimpananRow got = build.Build(rowcase::Row(
        kBase, {{"joint_account", B(c.joint)}, {"nasabah_id", B(c.holder)}}));
    const std::string label = std::string(c.joint) + " / " + c.holder;
    rowcase::ExpectColumns(kSimpananColumns, got.account,
                           {{"klasifikasi_rekening", std::string("'") + c.klasifikasi + "'"},
                            {"jml_pemilik", std::to_string(c.owners)}},
                           label);
    // Stops the test on a count mismatch, since the loop below indexes the built shares by the
    // expected count.
    ASSERT_EQ(got.shares.size(), c.shares.size()) << label;
    int64_t sum = 0;
    for (size_t i = 0; i < c.shares.size(); ++i) {
      rowcase::ExpectColumns(kSimpananJointColumns, got.shares[i],
                             {{"detail", "'D'"},
                              {"cif", "'" + c.shares[i].first + "'"},
                              {"no_rekening", "'R1'"},
                              {"persen_kepemilikan", std::to_string(c.shares[i].second)}},
                             label);
      // Index 3 is the percentage column. Reading it as int64_t also requires the builder to bind
      // a whole number there.
      sum += std::get<int64_t>(got.shares[i][3]);
    }
    // Accounts with one owner have no shares, so their sum stays 0 and is not held to 100.
    if (!c.shares.empty()) {
      EXPECT_EQ(sum, 100) << label;
    }
  }
}

// Savings (TAB) take the first prefix and time deposits (DEP) the second. The kind is matched with
// case, so "tab" gets none. Accruals are stored under the bare number: 77 is found for 00123
// although the row reports D-00123.
TEST(ScvDsRows, PrefixesOnTheReportedNumberOnly) {
  FakeLookups lookups;
  lookups.accruals = {{"00123", 77}};
  const SimpananPrefixes prefixes{"T-", "D-"};
  const Cells joint = {{"joint_account", B("C1;C2")}};
  auto with = [&](const Cells& more) { return rowcase::Plus(joint, more); };
  RunCases(lookups, prefixes,
           {
               {"savings", with({}), {{"no_rekening", "'T-R1'"}}},
               {"a time deposit, its accrual under its own number",
                with({{"jenis_simpanan", B("DEP")}, {"no_rekening", B("00123")}}),
                {{"no_rekening", "'D-00123'"}, {"bunga_accrual", "77"}}},
               {"another kind", with({{"jenis_simpanan", B("tab")}}), {{"no_rekening", "'R1'"}}},
           });
  // The savings and "tab" rows went through the same lookups, so this also proves that accruals
  // and rollovers are asked for time deposits alone, and by the number without its prefix.
  EXPECT_EQ(lookups.accounts_asked, std::set<std::string>{"00123"});

  const SimpananRowBuilder build(lookups, DropHash, prefixes, kD);
  const SimpananRow got = build.Build(
      rowcase::Row(kBase, with({{"jenis_simpanan", B("DEP")}, {"no_rekening", B("00123")}})));
  ASSERT_EQ(got.shares.size(), 2u);
  // Index 2 is the account number. Share rows must carry the same prefixed number as the account
  // row, or the two tables could not be joined on it.
  for (const auto& share : got.shares) EXPECT_EQ(rowcase::Show(share[2]), "'D-00123'");

  const SimpananRowBuilder bare(lookups, DropHash, {}, kD);
  const SimpananRow plain = bare.Build(
      rowcase::Row(kBase, with({{"jenis_simpanan", B("DEP")}, {"no_rekening", B("00123")}})));
  // With empty prefixes the number passes through unchanged, leading zeros included, because it is
  // handled as text.
  EXPECT_EQ(rowcase::Show(plain.account[5]), "'00123'");
}

// The values as bound land as the tables declare them: both date forms and the no-day as days,
// rates to two decimals, the missing accrual date as NULL, shares as percentages.
TEST(ScvDsRows, RowsStoreAsTheTablesDeclare) {
  rovalt::testing::Bank bank;
  rowcase::CreateTemplates(bank, {"scv_simpanan", "scv_simpanan_joint"});
  FakeLookups lookups;
  lookups.accruals = {{"D1", 1234}};
  // The rollover's maturity of 2025-08-01 lies before the report date, so the stored accrual date
  // should equal the maturity date.
  lookups.last = {{"D1", Roll({{"suku_bunga_lama", B("7.0000")},
                               {"tgl_jt_baru", DbValue::Time({2025, 8, 1})},
                               {"tgl_registrasi_baru", DbValue::Time({2024, 5, 2})}})}};
  const SimpananRowBuilder build(lookups, DropHash, {"", "D-"}, kD);
  // The three rows cover a joint savings account, term funds with an empty maturity, and a
  // rolled-over time deposit whose block of 5,000,000 exceeds its balance of 1,000,000.
  const SimpananRow rows[] = {
      build.Build(rowcase::Row(kBase, {{"joint_account", B("C1;C2;C3")}, {"cashback", B("2.5")}})),
      build.Build(rowcase::Row(kBase, {{"status_dana", B("B")}, {"suku_bunga", B("6.5")}})),
      build.Build(rowcase::Row(kBase, {{"jenis_simpanan", B("DEP")}, {"no_rekening", B("D1")},
                                       {"saldo_blokir", B("5000000")}})),
  };
  std::vector<std::vector<db::Value>> accounts, shares;
  for (const SimpananRow& r : rows) {
    accounts.push_back(r.account);
    // Only the first row is joint, so the share table receives three rows from three accounts.
    shares.insert(shares.end(), r.shares.begin(), r.shares.end());
  }
  rowcase::Insert(bank, "scv_simpanan", kSimpananColumns, accounts);
  rowcase::Insert(bank, "scv_simpanan_joint", kSimpananJointColumns, shares);
  // Cashback of 2.5 was rounded to 3 before binding and so is stored as 3.00, not 2.50. The empty
  // maturity, bound as 19700101, reads back as 1970-01-01, and the oversized block reads back as
  // the balance.
  EXPECT_EQ(rowcase::Stored(bank, "scv_simpanan", kSimpananColumns),
            (std::vector<std::string>{
                "D|J|3|C1|TAB|R1|S|2024-03-10|1|6.25|3.00|6.25|1|1000000|0||0|NULL|2025-12-31",
                "D|R|1|C1|TAB|R1|B|2024-03-10|1|6.50|0.00|6.75|1|1000000|0||0|NULL|1970-01-01",
                "D|R|1|C1|DEP|D-D1|S|2024-05-02|1|7.00|0.00|6.75|2.B|1000000|1000000||1234|"
                "2025-08-01|2025-08-01"}));
  EXPECT_EQ(rowcase::Stored(bank, "scv_simpanan_joint", kSimpananJointColumns),
            (std::vector<std::string>{"D|C1|R1|34.00", "D|C2|R1|33.00", "D|C3|R1|33.00"}));
}

}  // namespace
}  // namespace rovalt::scv
