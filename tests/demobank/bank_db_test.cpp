// The generated bank on the real MariaDB: determinism, the schema against its list, the ledger
// against the loan totals, referential rules, users and settings.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "bank.h"
#include "dates.h"
#include "model.h"
#include "pkg/database/database.h"
#include "schema.h"
#include "sha1.h"
#include "test_support.h"

namespace rovalt::demobank {
namespace {

using rovalt::testing::AdminExec;
using rovalt::testing::ChdirGuard;
using rovalt::testing::TempDir;
using rovalt::testing::TestDatabase;

// A bank in databases of its own, dropped at the end; the passwords file goes to a temp folder.
class DemoBank {
 public:
  // Two random numbers in the names keep test runs on one server from sharing databases. The pool
  // is opened on the server settings before the bank exists, so queries have to name their
  // database in full.
  DemoBank() : chdir_(dir_.path()) {
    std::random_device dev;
    std::ostringstream name;
    name << "rovalt_t_demo_" << std::hex << dev() << dev();
    target_.server = TestDatabase();
    target_.main_db = name.str();
    target_.sys_db = name.str() + "_sys";
    target_.snapshot_db = name.str() + "_re";
    pool_ = db::Pool::Create(target_.server);
  }
  // Runs before the members are destroyed. IF EXISTS lets it serve a bank that was never built or
  // has no reporting database, and the names consist of letters, digits and underscores, so plain
  // backticks are enough to quote them.
  ~DemoBank() {
    // The reporting database is the schema patch's, when the bank was made ready for reports.
    for (const std::string& db : {target_.main_db, target_.sys_db, target_.snapshot_db,
                                  target_.main_db + "_pelaporan"}) {
      AdminExec("DROP DATABASE IF EXISTS `" + db + "`");
    }
  }

  // May be called repeatedly on the same databases; opts.rebuild decides whether an existing bank
  // is replaced or left as it is. The progress text goes to a local stream and is dropped.
  BuildResult Build(Options opts) {
    std::ostringstream out;
    return BuildDemoBank(opts, target_, out);
  }

  // CHECKSUM TABLE of every table of the three databases, by "db.table".
  std::map<std::string, std::string> Checksums() {
    // The reporting database is not among the three read here, so changes to it do not show in the
    // result.
    std::map<std::string, std::string> out;
    auto tables = pool_->Query(
        "SELECT table_schema, table_name FROM information_schema.tables WHERE table_schema IN (?, ?, ?)",
        {db::Value(target_.main_db), db::Value(target_.sys_db), db::Value(target_.snapshot_db)});
    for (const auto& row : tables.rows) {
      auto rs = pool_->Query("CHECKSUM TABLE " + db::QuoteIdent(*row[0], *row[1]));
      // CHECKSUM TABLE answers with the table's name and then its checksum, hence column 1. A NULL
      // checksum is kept as the text "NULL", so two maps can be compared directly.
      out[*row[0] + "." + *row[1]] = rs.rows.at(0).at(1).value_or("NULL");
    }
    return out;
  }

  // Gives the first cell of the first row as text. No row and an SQL NULL both give "NULL", so a
  // missing ledger row shows up as an unequal value. Callers that pass the result to std::stoi
  // need a query that yields a number, such as COUNT(*).
  std::string One(const std::string& sql, const std::vector<db::Value>& args = {}) {
    auto rs = pool_->Query(sql, args);
    if (rs.rows.empty() || !rs.rows[0][0]) return "NULL";
    return *rs.rows[0][0];
  }

  const Target& target() const { return target_; }
  db::Pool& pool() { return *pool_; }
  // Covers the main database only; tables of the system and snapshot databases are quoted with
  // their own database name where they are used.
  std::string T(const std::string& table) const { return db::QuoteIdent(target_.main_db, table); }

 private:
  // Has to stand before chdir_, whose constructor takes its path. Members are destroyed in
  // reverse, so chdir_ goes first, while the folder still exists.
  TempDir dir_;
  ChdirGuard chdir_;
  Target target_;
  db::PoolPtr pool_;
};

// Rebuild is on by default, so a test about keeping an existing bank has to switch it off. The
// default seed 1 is also the one the tests pass to GenerateBank for the model they take their days
// from.
Options Small(int generation, std::vector<std::string> variants = {}, uint64_t seed = 1) {
  Options o;
  o.generation = generation;
  o.variants = std::move(variants);
  o.seed = seed;
  o.rebuild = true;
  return o;
}

// Builds three times into the same databases. Because the names stay the same, the checksum maps
// of the first two builds have equal keys and can be compared whole.
TEST(DemoBankDb, SameSeedGivesIdenticalChecksumsInBothGenerations) {
  for (int gen : {1, 2}) {
    DemoBank bank;
    bank.Build(Small(gen, {}, 7));
    const auto first = bank.Checksums();
    bank.Build(Small(gen, {}, 7));
    const auto second = bank.Checksums();
    // Without this, two empty maps would count as equal.
    ASSERT_GT(first.size(), 100u);
    EXPECT_EQ(first, second) << "generation " << gen;
    bank.Build(Small(gen, {}, 8));
    const auto other = bank.Checksums();
    // Only the customers' table is held against the other seed: a table of fixed codes may well be
    // the same for any seed.
    const std::string nasabah = bank.target().main_db + ".nasabah";
    EXPECT_NE(first.at(nasabah), other.at(nasabah)) << "another seed, another bank";
  }
}

TEST(DemoBankDb, ExistingBankIsSkippedWithoutRebuild) {
  DemoBank bank;
  EXPECT_FALSE(bank.Build(Small(2)).skipped);
  const auto before = bank.Checksums();
  // Seed 99 would give other customers if the build ran, so equal checksums afterwards show that
  // nothing was written, beyond what the skipped flag claims.
  Options again = Small(2, {}, 99);
  again.rebuild = false;
  EXPECT_TRUE(bank.Build(again).skipped);
  EXPECT_EQ(bank.Checksums(), before);
}

// The load with the report set-up: the patch once (the seed mapping as it makes it, the cash
// rows then on the vaults), a fortnight of book entries per office and kind whose stocks add up
// from day to day; a second load leaves what the staff changed since.
TEST(DemoBankDb, PatchedBankIsReadyForReportsOnceAndKeepsLaterEdits) {
  DemoBank bank;
  Options o = Small(2);
  o.patch = true;
  // With the patch option set, the result carries a reports part: whether the patch ran, how many
  // of its steps failed and whether the mapping was made.
  const BuildResult first = bank.Build(o);
  EXPECT_TRUE(first.reports.patched);
  EXPECT_EQ(first.reports.failed, 0);
  EXPECT_TRUE(first.reports.mapping);
  const std::string map = bank.T("obx_mapping"), entries = bank.T("obx_entry_buku");
  // Folds the first six mapping rows into one string ordered by id, so that a wrong row appears in
  // context. The semicolons belong to kode_perk, where one row can name several accounts, as row 1
  // does with 10101 and 10102.
  EXPECT_EQ(bank.One("SELECT GROUP_CONCAT(CONCAT(id, '=', kode_perk) ORDER BY id SEPARATOR ' ') FROM " +
                     map + " WHERE id <= 6"),
            "1=10101;10102 2=10101;10102 3=10501 4=10502 5=201 6=20701;20703;210");
  EXPECT_EQ(bank.One("SELECT COUNT(*) FROM " + map), "28");
  EXPECT_EQ(bank.One("SELECT CONCAT(kode_group, '/', kode_sandi, '/', kode_perk, '/', bobot) FROM " +
                     map + " WHERE id = 27"),
            "OP002/001/10501;10502;10503/0.00");

  // All the row counts below scale with the number of offices, so the test does not depend on how
  // many the small bank has.
  const int offices = std::stoi(bank.One("SELECT COUNT(*) FROM " + bank.T("app_kode_kantor")));
  ASSERT_GT(offices, 0);
  // Two kinds over 14 days for each office: 3 offices would give 84 entries.
  EXPECT_EQ(first.reports.book_entries, offices * 2 * 14);
  // The distinct count of office, kind and day has to equal the row count, which rules out two
  // entries for the same day. From 18 to 31 December inclusive is 14 days.
  EXPECT_EQ(bank.One("SELECT CONCAT(COUNT(*), ' ', MIN(tanggal), ' ', MAX(tanggal), ' ', "
                     "COUNT(DISTINCT sandi_kantor, jenis, tanggal)) FROM " + entries),
            std::to_string(offices * 28) + " 2025-12-18 2025-12-31 " + std::to_string(offices * 28));
  // Within one entry, closing stock is opening plus additions less what was used, damaged and
  // lost, and it may not fall below zero.
  EXPECT_EQ(bank.One("SELECT COUNT(*) FROM " + entries + " WHERE jml_stok_akhir <> jml_stok_awal + "
                     "tambahan_stok - jml_digunakan - jml_rusak - jml_hilang OR jml_stok_akhir < 0"),
            "0");
  // Joins each entry to the one for the same office and kind a day later, whose opening stock must
  // be this closing stock. The last day has no partner and drops out of the join.
  EXPECT_EQ(bank.One("SELECT COUNT(*) FROM " + entries + " a JOIN " + entries + " b ON b.sandi_kantor = "
                     "a.sandi_kantor AND b.jenis = a.jenis AND b.tanggal = a.tanggal + INTERVAL 1 DAY "
                     "WHERE b.jml_stok_awal <> a.jml_stok_akhir"),
            "0");
  // Stocks that never move would satisfy both rules above, so some use is required. The sum comes
  // back with two decimals, hence "0.00".
  EXPECT_NE(bank.One("SELECT SUM(jml_digunakan) FROM " + entries), "0.00");

  // Two later edits of different sorts: a changed account in the mapping and a deleted day of
  // entries. A second run of the patch or of the entries would undo one or the other.
  bank.pool().Exec("UPDATE " + map + " SET kode_perk = '101' WHERE id = 1");
  bank.pool().Exec("DELETE FROM " + entries + " WHERE tanggal = '2025-12-31'");
  // Copied from the first options, so the patch is still asked for; it is the bank's existence
  // that keeps it from running again.
  Options again = o;
  again.rebuild = false;
  const BuildResult second = bank.Build(again);
  EXPECT_TRUE(second.skipped);
  EXPECT_FALSE(second.reports.patched);
  EXPECT_EQ(bank.One("SELECT kode_perk FROM " + map + " WHERE id = 1"), "101");
  // The deleted day took two entries per office, so 28 less 2 leaves 26 for each.
  EXPECT_EQ(bank.One("SELECT COUNT(*) FROM " + entries), std::to_string(offices * 26));
}

// Column lists, types and keys of every table as the schema files list them, per shape.
void ExpectSchemaMatches(DemoBank& bank, const Shape& shape) {
  // Needed for its daily_days alone, which give the names of the dated tables. Size and seed have
  // to be those of the bank under test, or the names would not match.
  const Bank model = GenerateBank(SizeFor(Scale::kSmall, 0), 1);
  size_t expected_tables = 0;
  for (const auto& def : TablesFor(BuiltinSchema(), shape)) {
    // A definition says only where its table belongs; this maps it to the name of that database
    // for this run. A place that is neither system nor snapshot means the main database.
    const std::string& db = def.place == Place::kSys        ? bank.target().sys_db
                            : def.place == Place::kSnapshot ? bank.target().snapshot_db
                                                            : bank.target().main_db;
    std::vector<std::string> names;
    // One definition stands for a whole series of tables here, one for each daily day, with the
    // day in the name as in acc_251231. All of them must have the same columns and keys.
    if (def.PerMonthEnd()) {
      for (int d : model.daily_days) names.push_back(def.NameFor(Yymmdd(d)));
    } else {
      names.push_back(def.name);
    }
    for (const auto& name : names) {
      // Counts real tables and not definitions, so a dated definition adds one for each day.
      ++expected_tables;
      auto cols = bank.pool().Query(
          "SELECT column_name, data_type, column_type, is_nullable FROM information_schema.columns "
          "WHERE table_schema = ? AND table_name = ? ORDER BY ordinal_position",
          {db::Value(db), db::Value(name)});
      // The loop below indexes the rows by column position, so a table with fewer columns would be
      // read past its end. ASSERT leaves only this helper; the calling test goes on with its next
      // statement.
      ASSERT_EQ(cols.rows.size(), def.columns.size()) << db << "." << name;
      for (size_t i = 0; i < def.columns.size(); ++i) {
        const ColumnDef& c = def.columns[i];
        const auto& row = cols.rows[i];
        EXPECT_EQ(*row[0], c.name) << name;
        // A listed type with a length, such as varchar(8), is compared with the full column_type.
        // One without is compared with data_type, since the server may add a display width of its
        // own and report int as int(11).
        const bool sized = c.type.find('(') != std::string::npos;
        EXPECT_EQ(sized ? *row[2] : *row[1], c.type) << name << "." << c.name;
        // The server makes primary key columns NOT NULL even when the definition does not say so,
        // which is why three flags lead to the same expectation.
        EXPECT_EQ(*row[3] == "NO", c.primary || c.not_null || c.auto_increment) << name << "." << c.name;
      }
      // Keys: name -> (unique, columns in order).
      auto stats = bank.pool().Query(
          "SELECT index_name, non_unique, column_name FROM information_schema.statistics "
          "WHERE table_schema = ? AND table_name = ? ORDER BY index_name, seq_in_index",
          {db::Value(db), db::Value(name)});
      // The rows arrive ordered by index name and position, so appending them gives each key's
      // columns in index order. That order counts in the comparison: (a, b) and (b, a) are
      // different keys.
      std::map<std::string, std::pair<bool, std::vector<std::string>>> keys;
      for (const auto& r : stats.rows) {
        // The server reports non_unique, so "0" marks a unique key.
        keys[*r[0]].first = *r[1] == "0";
        keys[*r[0]].second.push_back(*r[2]);
      }
      // A primary key can be given by flags on the columns or as a key of kind "primary". An entry
      // of that kind replaces the flagged list, as it also sets the order of the columns.
      std::vector<std::string> primary;
      for (const auto& c : def.columns) {
        if (c.primary) primary.push_back(c.name);
      }
      for (const auto& k : def.keys) {
        if (k.kind == "primary") {
          primary = k.columns;
          continue;
        }
        // Must come before the two lookups with [], which would insert an empty entry for a
        // missing key and report a confusing difference instead of its absence.
        ASSERT_TRUE(keys.count(k.name)) << name << " lacks key " << k.name;
        EXPECT_EQ(keys[k.name].first, k.kind == "unique") << name << "." << k.name;
        EXPECT_EQ(keys[k.name].second, k.columns) << name << "." << k.name;
      }
      if (primary.empty()) {
        // Uses count() because a lookup with [] would itself create the entry whose absence is
        // being tested.
        EXPECT_EQ(keys.count("PRIMARY"), 0u) << name;
      } else {
        EXPECT_EQ(keys["PRIMARY"].second, primary) << name;
      }
    }
  }
  // Each listed table has been found by now, so an equal total leaves no room for an unlisted one
  // in the three databases.
  const std::string count = bank.One(
      "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema IN (?, ?, ?)",
      {db::Value(bank.target().main_db), db::Value(bank.target().sys_db), db::Value(bank.target().snapshot_db)});
  EXPECT_EQ(count, std::to_string(expected_tables)) << "tables beyond the list";
}

TEST(DemoBankDb, InformationSchemaMatchesTheListForEveryVariant) {
  // Every token of every group is built once: the n-th bank takes the n-th token of each group
  // (the last one where a group has fewer), in both generations by turns.
  const Schema& s = BuiltinSchema();
  // The group with the most tokens sets the number of banks; fewer rounds would leave its last
  // tokens untested.
  size_t widest = 0;
  for (const auto& g : s.groups) widest = std::max(widest, g.tokens.size());
  for (size_t n = 0; n < widest; ++n) {
    std::vector<std::string> tokens;
    // Clamps the index to the group's last token: a group of two tokens gives its token 1 in round
    // 1 and again in every later round.
    for (const auto& g : s.groups) tokens.push_back(g.tokens[std::min(n, g.tokens.size() - 1)]);
    // Even rounds build generation 2 and odd ones generation 1, so a token taken in a single round
    // is tested with one generation only.
    const int gen = n % 2 == 0 ? 2 : 1;
    // Reads tokens 0 and 2, so the schema must have at least three groups.
    SCOPED_TRACE("generation " + std::to_string(gen) + ", variant " + tokens[0] + "/" + tokens[2]);
    DemoBank bank;
    bank.Build(Small(gen, tokens));
    // The expected shape has to be made from the same generation and tokens as the bank just
    // built.
    ExpectSchemaMatches(bank, MakeShape(s, gen, tokens));
    // Two tables that mark the second generation: it must have both and the first generation
    // neither, so a count of 1 fails in either case.
    const std::string markers = bank.One(
        "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ? AND "
        "table_name IN ('ph_kredit_pyad', 'tabung_history')",
        {db::Value(bank.target().main_db)});
    EXPECT_EQ(markers, gen == 2 ? "2" : "0");
  }
}

// Loan ledger account per office and month end against the loans' balances, and the savings
// and deposit accounts against their balances, from the generation's own tables.
TEST(DemoBankDb, LedgerEqualsLoanAndDepositTotalsPerOfficeAndMonthEnd) {
  for (int gen : {1, 2}) {
    SCOPED_TRACE("generation " + std::to_string(gen));
    DemoBank bank;
    bank.Build(Small(gen));
    // Repeats the small size and seed 1 that the bank was built with and supplies the month ends
    // to compare.
    const Bank model = GenerateBank(SizeFor(Scale::kSmall, 0), 1);
    const std::string& re = bank.target().snapshot_db;
    int compared = 0;
    for (int day : model.month_ends) {
      const std::string date = FormatDate(day);
      // Despite its name, loans holds the query for the account's total per office, which for two
      // of the accounts reads savings or deposits.
      struct Pair {
        std::string perk, loans;
      };
      // The second generation keeps all days in one history table and takes the date as a
      // parameter. The first has a table for each day, so the date is in the table's name, the
      // queries take no parameter, and the deposit account is not compared.
      const std::vector<Pair> checks =
          gen == 2
              ? std::vector<Pair>{{"10601", "SELECT m.kode_kantor, SUM(h.baki_debet) FROM " + bank.T("kredit_history") + " h JOIN " + bank.T("kredit") + " m ON m.no_rekening = h.no_rekening WHERE h.tanggal = ? GROUP BY m.kode_kantor"},
                                  {"20201", "SELECT m.kode_kantor, SUM(h.saldo_akhir) FROM " + bank.T("tabung_history") + " h JOIN " + bank.T("tabung") + " m ON m.no_rekening = h.no_rekening WHERE h.tanggal = ? GROUP BY m.kode_kantor"},
                                  {"20301", "SELECT m.kode_kantor, SUM(h.saldo_akhir) FROM " + bank.T("deposito_history") + " h JOIN " + bank.T("deposito") + " m ON m.no_rekening = h.no_rekening WHERE h.tanggal = ? GROUP BY m.kode_kantor"}}
              : std::vector<Pair>{{"10601", "SELECT m.kode_kantor, SUM(h.baki_debet) FROM " + db::QuoteIdent(re, "kredit_" + Yymmdd(day)) + " h JOIN " + bank.T("kredit") + " m ON m.no_rekening = h.no_rekening GROUP BY m.kode_kantor"},
                                  {"20201", "SELECT m.kode_kantor, SUM(h.saldo_akhir) FROM " + db::QuoteIdent(re, "tabung_" + Yymmdd(day)) + " h JOIN " + bank.T("tabung") + " m ON m.no_rekening = h.no_rekening GROUP BY m.kode_kantor"}};
      for (const auto& check : checks) {
        auto totals = bank.pool().Query(check.loans, gen == 2 ? std::vector<db::Value>{db::Value(date)} : std::vector<db::Value>{});
        // Without rows the loop below would not run and the account would pass without a
        // comparison.
        ASSERT_FALSE(totals.rows.empty()) << check.perk << " " << date;
        for (const auto& row : totals.rows) {
          const std::string ledger =
              gen == 2 ? bank.One("SELECT saldo_akhir FROM " + bank.T("acc_history") + " WHERE tanggal = ? AND kode_kantor = ? AND kode_perk = ?",
                                  {db::Value(date), db::Value(*row[0]), db::Value(check.perk)})
                       : bank.One("SELECT saldo_akhir FROM " + db::QuoteIdent(re, "acc_" + Yymmdd(day)) + " WHERE kode_kantor = ? AND kode_perk = ?",
                                  {db::Value(*row[0]), db::Value(check.perk)});
          // The amounts are compared as text, exactly and without rounding. An office without a
          // ledger row gives "NULL" and fails here.
          EXPECT_EQ(ledger, *row[1]) << check.perk << " office " << *row[0] << " " << date;
          // The journals up to that day give the same balance (the ledger's third source).
          const std::string journal = bank.One(
              "SELECT SUM(IF(p.d_or_k = 'D', d.debet - d.kredit, d.kredit - d.debet)) FROM " +
                  bank.T("transaksi_detail") + " d JOIN " + bank.T("transaksi_master") + " t ON t.trans_id = d.master_id JOIN " +
                  bank.T("perkiraan") + " p ON p.kode_perk = d.kode_perk WHERE t.tgl_trans <= ? AND t.kode_kantor = ? AND d.kode_perk = ?",
              {db::Value(date), db::Value(*row[0]), db::Value(check.perk)});
          EXPECT_EQ(journal, *row[1]) << "journal " << check.perk << " office " << *row[0] << " " << date;
          ++compared;
        }
      }
    }
    // Guards against a model with too few month ends or offices, where the loops would pass after
    // hardly any comparison.
    EXPECT_GE(compared, 12);
  }
}

// The registers kept beside the customers' accounts against the ledger, per office, account and
// month end: the placements by kind (the bank's account at itself is none), the borrowings, the
// foreclosed collateral left after its sales and the loans' allowance. Every office with a
// balance on either side is compared, in both generations and over a history that starts with
// balances already open and one that sees them opened.
TEST(DemoBankDb, RegistersEqualTheLedgerPerOfficeAccountAndMonthEnd) {
  struct Case {
    int gen, months;
  };
  for (const Case& k : {Case{2, 0}, Case{1, 0}, Case{2, 13}}) {
    SCOPED_TRACE("generation " + std::to_string(k.gen) + ", months " + std::to_string(k.months));
    DemoBank bank;
    Options o = Small(k.gen);
    o.months = k.months;
    bank.Build(o);
    // The months given here must equal those in the options, or the model's month ends would
    // differ from the bank's.
    const Bank model = GenerateBank(SizeFor(Scale::kSmall, k.months), 1);
    const std::string& re = bank.target().snapshot_db;
    // The hundreds of my_kode_trans give the direction: 1xx adds, 2xx subtracts and the rest count
    // as zero. COALESCE keeps accounts whose sandi_bank is NULL, which a bare <> would drop. The
    // text stops after "a.jenis = ", so each use has to append a quoted kind.
    const std::string placed = "SELECT a.kode_kantor, SUM(CASE FLOOR(t.my_kode_trans / 100) WHEN 1 THEN "
                               "t.giro_pokok + t.tab_pokok + t.dep_pokok WHEN 2 THEN -(t.giro_pokok + t.tab_pokok + "
                               "t.dep_pokok) ELSE 0 END) FROM " + bank.T("abatrans") + " t JOIN " + bank.T("aba") +
                               " a ON a.no_rekening = t.no_rekening WHERE t.tgl_trans <= ? AND "
                               "COALESCE(a.sandi_bank, '') <> '600123' AND a.jenis = ";
    // Counts movements in the same way, by the hundreds of the code. It ends in AND, and each use
    // adds the condition on sandi_bank that splits the borrowings over two ledger accounts.
    const std::string borrowed = "SELECT b.kode_kantor, SUM(CASE FLOOR(t.my_kode_trans / 100) WHEN 1 THEN t.kre_pokok "
                                 "WHEN 2 THEN -t.kre_pokok ELSE 0 END) FROM " + bank.T("abptrans") + " t JOIN " +
                                 bank.T("abp") + " b ON b.no_rekening = t.no_rekening WHERE t.tgl_trans <= ? AND "
                                 "b.jenis LIKE '5%' AND ";
    struct Check {
      std::string perk, sql;
      bool dated;  // the register's query takes the month end
    };
    for (int day : model.month_ends) {
      const std::string date = FormatDate(day);
      // "GROUP BY 1" groups by the first selected column, the office. For 10801, code 700 adds and
      // 701 to 799 subtract, so an asset taken over at 100 and then written down by 30 under 711
      // stays in at 70.
      const std::vector<Check> checks = {
          {"10501", placed + "'10' GROUP BY 1", true},
          {"10502", placed + "'20' GROUP BY 1", true},
          {"10503", placed + "'30' GROUP BY 1", true},
          {"20701", borrowed + "b.sandi_bank <> '' GROUP BY 1", true},
          {"20703", borrowed + "b.sandi_bank = '' GROUP BY 1", true},
          {"10801", "SELECT k.kode_kantor, SUM(IF(t.my_kode_trans = 700, t.pokok, -t.pokok)) FROM " + bank.T("kretrans") +
                        " t JOIN " + bank.T("kredit") + " k ON k.no_rekening = t.no_rekening WHERE t.tgl_trans <= ? AND "
                        "t.my_kode_trans BETWEEN 700 AND 799 GROUP BY 1",
           true},
          k.gen == 2 ? Check{"10701", "SELECT m.kode_kantor, SUM(h.nilai_ckpn) FROM " + bank.T("kredit_history") + " h JOIN " +
                                          bank.T("kredit") + " m ON m.no_rekening = h.no_rekening WHERE h.tanggal = ? GROUP BY 1",
                             true}
                     : Check{"10701", "SELECT m.kode_kantor, SUM(h.nilai_ckpn) FROM " + db::QuoteIdent(re, "kredit_" + Yymmdd(day)) +
                                          " h JOIN " + bank.T("kredit") + " m ON m.no_rekening = h.no_rekening GROUP BY 1",
                             false},
      };
      // Both forms select the office and then the balance, the column order by_office relies on,
      // as the register queries do too.
      const std::string ledger =
          k.gen == 2 ? "SELECT kode_kantor, saldo_akhir FROM " + bank.T("acc_history") + " WHERE tanggal = ? AND kode_perk = ?"
                     : "SELECT kode_kantor, saldo_akhir FROM " + db::QuoteIdent(re, "acc_" + Yymmdd(day)) + " WHERE kode_perk = ?";
      for (const Check& c : checks) {
        // Rounds to whole units and leaves zeros out, so an office with no row on one side equals
        // an office with a zero balance on the other. A NULL sum also counts as zero.
        auto by_office = [](const db::ResultSet& rs) {
          std::map<std::string, int64_t> out;
          for (const auto& row : rs.rows)
            if (const int64_t v = row[1] ? std::llround(std::stod(*row[1])) : 0; v != 0) out[*row[0]] = v;
          return out;
        };
        // The number of parameters has to match the question marks in the query: the first
        // generation's allowance is read from a dated table and has none.
        const auto want = by_office(bank.pool().Query(c.sql, c.dated ? std::vector<db::Value>{db::Value(date)}
                                                                       : std::vector<db::Value>{}));
        const auto got = by_office(bank.pool().Query(
            ledger, k.gen == 2 ? std::vector<db::Value>{db::Value(date), db::Value(c.perk)}
                               : std::vector<db::Value>{db::Value(c.perk)}));
        // Comparing whole maps also catches an office with a balance on one side only, which a
        // loop over either side would miss.
        EXPECT_EQ(got, want) << c.perk << " " << date;
      }
    }
    // At the end each register holds something, so the comparison above is not of empty sides.
    for (const char* perk : {"10501", "10502", "10503", "20701", "20703", "10801", "10701"}) {
      // Both forms look at the same last day, by date in the history table and by name in
      // acc_251231.
      const std::string sql = k.gen == 2 ? "SELECT COUNT(*) FROM " + bank.T("acc_history") +
                                               " WHERE tanggal = '2025-12-31' AND saldo_akhir > 0 AND kode_perk = ?"
                                         : "SELECT COUNT(*) FROM " + db::QuoteIdent(re, "acc_251231") +
                                               " WHERE saldo_akhir > 0 AND kode_perk = ?";
      EXPECT_NE(bank.One(sql, {db::Value(std::string(perk))}), "0") << perk;
    }
  }
}

TEST(DemoBankDb, ReferencesCodesAndKeysHold) {
  DemoBank bank;
  bank.Build(Small(2));
  // Each query counts violations. A LEFT JOIN that keeps only rows without a partner finds
  // orphans. FIELD gives the position in its list, so 'KL' has to go with number 3, and a letter
  // outside the list gives 0.
  const std::vector<std::pair<std::string, std::string>> zero_counts = {
      {"loan without customer", "SELECT COUNT(*) FROM " + bank.T("kredit") + " k LEFT JOIN " + bank.T("nasabah") + " n ON n.nasabah_id = k.nasabah_id WHERE n.nasabah_id IS NULL"},
      {"transaction without loan", "SELECT COUNT(*) FROM " + bank.T("kretrans") + " t LEFT JOIN " + bank.T("kredit") + " k ON k.no_rekening = t.no_rekening WHERE k.no_rekening IS NULL"},
      {"collateral link without loan", "SELECT COUNT(*) FROM " + bank.T("kre_agunan_relasi") + " r LEFT JOIN " + bank.T("kredit") + " k ON k.no_rekening = r.no_rekening WHERE k.no_rekening IS NULL"},
      {"savings without customer", "SELECT COUNT(*) FROM " + bank.T("tabung") + " t LEFT JOIN " + bank.T("nasabah") + " n ON n.nasabah_id = t.nasabah_id WHERE n.nasabah_id IS NULL"},
      {"office code 000 or too long", "SELECT COUNT(*) FROM " + bank.T("app_kode_kantor") + " WHERE kode_kantor = '000' OR CHAR_LENGTH(kode_kantor) > 3"},
      {"office codes disagree", "SELECT COUNT(*) FROM " + bank.T("app_kode_kantor") + " a LEFT JOIN " + bank.T("lbi_2018_00_4") + " l ON l.sandi_kantor = a.sandi_cabang WHERE a.sandi_cabang <> a.kode_kantor OR l.sandi_kantor IS NULL"},
      {"loan office unknown", "SELECT COUNT(*) FROM " + bank.T("kredit") + " k LEFT JOIN " + bank.T("app_kode_kantor") + " a ON a.kode_kantor = k.kode_kantor WHERE a.kode_kantor IS NULL"},
      {"collectibility outside L/DPK/KL/D/M", "SELECT COUNT(*) FROM " + bank.T("kredit_history") + " WHERE FIELD(kolektibilitas, 'L', 'DPK', 'KL', 'D', 'M') <> my_kolek_number"},
      {"loan history collateral kind outside 1-8", "SELECT COUNT(*) FROM " + bank.T("kredit_history") + " WHERE jenis_agunan IS NULL OR jenis_agunan NOT IN ('1', '2', '3', '4', '5', '6', '7', '8')"},
      {"written-off loan still with balance", "SELECT COUNT(*) FROM " + bank.T("kredit") + " WHERE debius = 1 AND baki_debet <> 0"},
      {"income or expense left after the year-end closing", "SELECT COUNT(*) FROM " + bank.T("acc_history") + " WHERE tanggal = '2025-12-31' AND (kode_perk LIKE '4%' OR kode_perk LIKE '5%') AND saldo_akhir <> 0"},
      {"ledger account outside the chart", "SELECT COUNT(*) FROM " + bank.T("transaksi_detail") + " d LEFT JOIN " + bank.T("perkiraan") + " p ON p.kode_perk = d.kode_perk WHERE p.kode_perk IS NULL OR p.g_or_d <> 'D'"},
  };
  for (const auto& [what, sql] : zero_counts) EXPECT_EQ(bank.One(sql), "0") << what;

  // The reverse of the list above: each query counts a special case the bank has to contain.
  // Counts of separators stand for counts of holders, so six semicolons in joint_account mean
  // seven holders.
  const std::vector<std::pair<std::string, std::string>> some = {
      {"collectibility 2-5", "SELECT COUNT(DISTINCT my_kolek_number) FROM " + bank.T("kredit_history") + " WHERE my_kolek_number > 1"},
      {"write-offs", "SELECT COUNT(*) FROM " + bank.T("kretrans") + " WHERE my_kode_trans BETWEEN 800 AND 899"},
      {"disbursements in the history", "SELECT COUNT(*) FROM " + bank.T("kretrans") + " WHERE my_kode_trans = 100 AND tgl_trans >= (SELECT MIN(tanggal) FROM " + bank.T("kredit_history") + ")"},
      {"pay-offs", "SELECT COUNT(*) FROM " + bank.T("kretrans") + " WHERE my_kode_trans = 300"},
      {"restructurings", "SELECT COUNT(*) FROM " + bank.T("kretrans") + " WHERE my_kode_trans BETWEEN 60 AND 69"},
      {"shared collateral", "SELECT COUNT(*) FROM (SELECT agunan_id FROM " + bank.T("kre_agunan_relasi") + " GROUP BY agunan_id HAVING COUNT(*) > 1) x"},
      {"joint savings", "SELECT COUNT(*) FROM " + bank.T("tabung") + " WHERE joint_account LIKE '%;%'"},
      {"blocked savings", "SELECT COUNT(*) FROM " + bank.T("tabung") + " WHERE saldo_blokir > 0"},
      {"joint savings of seven holders", "SELECT COUNT(*) FROM " + bank.T("tabung") + " WHERE CHAR_LENGTH(joint_account) - CHAR_LENGTH(REPLACE(joint_account, ';', '')) = 6"},
      {"joint lists led by another key", "SELECT COUNT(*) FROM " + bank.T("tabung") + " WHERE joint_account LIKE 'X;%'"},
      {"blocked above the balance", "SELECT COUNT(*) FROM " + bank.T("tabung") + " WHERE saldo_blokir > saldo_akhir"},
      {"term savings without maturity", "SELECT COUNT(*) FROM " + bank.T("tabung") + " WHERE kode_jenis = '20' AND tgl_jt = '1899-12-31'"},
      {"savings above the insured rate", "SELECT COUNT(*) FROM " + bank.T("tabung") + " WHERE kode_jenis = '10' AND suku_bunga = 6.5"},
      {"deposit accruals outstanding at the month end", "SELECT COUNT(*) FROM (SELECT no_rekening FROM " + bank.T("deptrans") + " WHERE tgl_trans <= '2025-12-31' GROUP BY no_rekening HAVING SUM(CASE my_kode_trans WHEN 110 THEN BUNGA_TRANS_BMHD WHEN 210 THEN -BUNGA_TRANS_BMHD ELSE 0 END) > 0) x"},
      {"interest paid on the month end", "SELECT COUNT(*) FROM " + bank.T("deptrans") + " WHERE my_kode_trans = 210 AND tgl_trans = '2025-12-31'"},
      {"rollovers above the insured rate", "SELECT COUNT(*) FROM " + bank.T("dep_history_perpanjangan") + " WHERE suku_bunga_lama = 7 AND tgl_perpanjangan = tgl_registrasi_baru"},
      {"deposits registered after the month end", "SELECT COUNT(*) FROM " + bank.T("deposito") + " d WHERE d.tgl_mulai > '2025-12-31' AND NOT EXISTS (SELECT 1 FROM " + bank.T("dep_history_perpanjangan") + " p WHERE p.no_rekening = d.no_rekening)"},
      {"a rollover after the month end only", "SELECT COUNT(*) FROM (SELECT no_rekening FROM " + bank.T("dep_history_perpanjangan") + " GROUP BY no_rekening HAVING MIN(tgl_perpanjangan) > '2025-12-31') x"},
      {"account numbers with dashes or blanks", "SELECT COUNT(*) FROM " + bank.T("kredit") + " WHERE no_rekening LIKE '%-%' OR no_rekening LIKE '% %'"},
      {"names with double blanks", "SELECT COUNT(*) FROM " + bank.T("nasabah") + " WHERE nama_nasabah LIKE '%  %'"},
      {"malformed birth dates", "SELECT COUNT(*) FROM " + bank.T("nasabah") + " WHERE tgllahir = '0000-00-00' OR tgllahir = '1900-01-01'"},
      {"debtors with two statements", "SELECT COUNT(*) FROM (SELECT nasabah_id FROM " + bank.T("slik_keuangan") + " GROUP BY nasabah_id HAVING COUNT(*) > 1) x"},
      {"NUL characters in text", "SELECT COUNT(*) FROM " + bank.T("nasabah") + " WHERE INSTR(alamat, CHAR(0)) > 0"},
      {"journal headers without an office", "SELECT COUNT(*) FROM " + bank.T("transaksi_master") + " WHERE kode_kantor IS NULL"},
      {"year-end closing journals", "SELECT COUNT(*) FROM " + bank.T("transaksi_master") + " WHERE kode_jurnal = 'CLS' AND tgl_trans = '2025-12-31'"},
      {"income before the closing", "SELECT COUNT(*) FROM " + bank.T("acc_history") + " WHERE tanggal = '2025-12-30' AND kode_perk LIKE '4%' AND saldo_akhir <> 0"},
      {"collateral codes the normalisers rewrite", "SELECT COUNT(*) FROM " + bank.T("kre_agunan") + " WHERE slik_kode_jenis_agunan IN ('8', 'AN') OR slik_status_agunan IN ('02', 'L') OR ikatan_agunan_detail = 'z'"},
      {"programme codes outside the list", "SELECT COUNT(*) FROM " + bank.T("kredit") + " WHERE slik_kode_program_pemerintah IN ('5', '15', '22')"},
  };
  for (const auto& [what, sql] : some) EXPECT_NE(bank.One(sql), "0") << what;
  EXPECT_GE(std::stoi(bank.One("SELECT COUNT(*) FROM " + bank.T("perkiraan"))), 500);
  for (const auto& t : BuiltinSchema().tables) {
    // rfind with position 0 looks only at the start of the name, so this skips every table without
    // the lbi_ref_ prefix.
    if (t.name.rfind("lbi_ref_", 0) != 0) continue;
    EXPECT_NE(bank.One("SELECT COUNT(*) FROM " + bank.T(t.name)), "0") << t.name;
  }

  // Unique keys the reports' on-duplicate writes rely on.
  for (const auto& [table, cols] : std::vector<std::pair<std::string, std::string>>{
           {"slik_f01", "no_rekening"}, {"slik_a01", "kode_register_agunan,no_rekening"}, {"slik_m01", "cif,no_identitas"}}) {
    // Joins the columns of all unique keys except the primary one. A table with a second unique
    // key would give a longer list and fail, and a table with none gives "NULL".
    EXPECT_EQ(bank.One("SELECT GROUP_CONCAT(column_name ORDER BY seq_in_index) FROM information_schema.statistics "
                       "WHERE table_schema = ? AND table_name = ? AND non_unique = 0 AND index_name <> 'PRIMARY'",
                       {db::Value(bank.target().main_db), db::Value(table)}),
              cols);
  }
}

TEST(DemoBankDb, UsersSignInWithTheKeptPasswordsAndSettingsFollowTheGeneration) {
  for (int gen : {1, 2}) {
    DemoBank bank;
    // Rebuilt for each generation in a temp folder of its own, so the passwords read below belong
    // to this bank and not to the one before.
    bank.Build(Small(gen));
    struct stat st {};
    ASSERT_EQ(::stat(kPasswordsFile, &st), 0);
    // Masks out the file type bits and leaves the permissions, which must be read and write for
    // the owner and nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(kPasswordsFile);
    // The file holds a name and a password separated by white space on each line, so neither can
    // contain a blank.
    std::map<std::string, std::string> pw;
    std::string name, secret;
    while (in >> name >> secret) pw[name] = secret;
    // An empty or unreadable file would leave the map empty, and the loop over the users would
    // then check nothing.
    ASSERT_TRUE(pw.count("ADMIN"));
    for (const auto& [user, password] : pw) {
      std::string upper = password;
      // The cast matters because std::toupper is undefined for negative values, which a plain char
      // can hold.
      for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      // The stored value is the SHA-1 of the password in upper case, so "abc" is hashed as "ABC".
      // LOWER makes the comparison independent of the case of the stored hex digits.
      EXPECT_EQ(bank.One("SELECT COUNT(*) FROM " + db::QuoteIdent(bank.target().sys_db, "sys_daftar_user") +
                             " WHERE user_name = ? AND LOWER(user_web_password) = ?",
                         {db::Value(user), db::Value(Sha1Hex(upper))}),
                "1")
          << user;
    }
    EXPECT_EQ(bank.One("SELECT COUNT(DISTINCT unit_kerja) FROM " + db::QuoteIdent(bank.target().sys_db, "sys_daftar_user")), "2");
    // An unknown key comes back as "NULL", so a missing setting fails its comparison with a
    // readable value.
    auto setting = [&](const char* key) {
      return bank.One("SELECT KEYVALUE FROM " + db::QuoteIdent(bank.target().sys_db, "sys_mysysid") + " WHERE KEYNAME = ?",
                      {db::Value(std::string(key))});
    };
    EXPECT_EQ(setting("LBI_VARIAN_QXB"), gen == 2 ? "QXB Gen 2" : "QXB Umum");
    if (gen == 1) {
      // Checked for the first generation only, whose daily balances are read from the dated tables
      // of the snapshot database.
      EXPECT_EQ(setting("LBI_METODE_PERHITUNGAN"), "RE Folder");
    }
    EXPECT_EQ(setting("LBI_SANDI_BANK"), "600123");
    EXPECT_EQ(setting("TKS_KOTA_PELATIHAN_2002"), "Kota Demo");
    EXPECT_EQ(setting("TKS_NIK_PEJABAT_2000").size(), 16u);
  }
}

// An installation for several banks: this bank's column (2) is chosen by SYS_INDEX_MY_ID, a
// blank value there falls back to the shared one, and the sister bank's column differs.
TEST(DemoBankDb, SharedInstallationKeepsThisBanksSettingsInItsOwnColumn) {
  DemoBank bank;
  // The variant token selects the installation with several value columns; the plain bank above is
  // read through KEYVALUE alone.
  bank.Build(Small(2, {"bank_ganda"}));
  const std::string table = db::QuoteIdent(bank.target().sys_db, "sys_mysysid");
  // The column is pasted into the SQL because a name or expression cannot be bound as a parameter;
  // this also lets the last loop pass a whole COALESCE expression. The key is bound as usual.
  auto column = [&](const char* col, const char* key) {
    return bank.One(std::string("SELECT ") + col + " FROM " + table + " WHERE KEYNAME = ?", {db::Value(std::string(key))});
  };
  EXPECT_EQ(column("KEYVALUE", "SYS_INDEX_MY_ID"), "2");
  // Two blanks and not an empty text, so the fallback works only if the lookup trims the value
  // first.
  EXPECT_EQ(column("KEYVALUE2", "LBI_SANDI_BANK"), "  ");
  EXPECT_EQ(column("KEYVALUE1", "LBI_SANDI_BANK"), "600456");
  // The value the lookup gives: the bank column unless blank, then the shared one.
  const std::vector<std::pair<const char*, const char*>> effective = {
      {"LBI_SANDI_BANK", "600123"}, {"LBI_VARIAN_QXB", "QXB Gen 2"}, {"APP_NAMA_LEMBAGA", "PT BPR DEMO SEJAHTERA"},
      {"TKS_NIK_PEJABAT_2000", ""}, {"TKS_KOTA_PELATIHAN_2002", ""}};
  for (const auto& [key, want] : effective) {
    // For LBI_SANDI_BANK the two blanks are trimmed to an empty text, NULLIF turns that into NULL,
    // and COALESCE moves on to the shared KEYVALUE, 600123.
    EXPECT_EQ(column("COALESCE(NULLIF(TRIM(KEYVALUE2), ''), KEYVALUE)", key), want) << key;
  }
}

// The last five weeks as the fortnightly forms read them: every savings and deposit account's
// balance on each day (generation 2's histories, generation 1's dated snapshots), the ledger's
// opening, debits and credits chained day to day, the bank balance beside the loan balance.
TEST(DemoBankDb, TheLastFiveWeeksHoldDailyBalancesAndChainedLedgerMovements) {
  for (const int gen : {2, 1}) {
    SCOPED_TRACE("generation " + std::to_string(gen));
    DemoBank bank;
    bank.Build(Small(gen));
    const std::string& re = bank.target().snapshot_db;
    const Bank model = GenerateBank(SizeFor(Scale::kSmall, 0), 1);
    int days = 0;
    // Both ends are included: 35 days ending on 31 December start on 27 November.
    for (int d = model.end_day - kDailyDays + 1; d <= model.end_day; ++d, ++days) {
      const std::string date = FormatDate(d), prev = FormatDate(d - 1);
      SCOPED_TRACE(date);
      // Each fragment is a table, its alias and a WHERE, so the checks can append further
      // conditions with AND. The dated tables need no condition of their own and use WHERE 1 to
      // keep that form.
      const std::string savings = gen == 2 ? bank.T("tabung_history") + " h WHERE h.tanggal = '" + date + "'"
                                           : db::QuoteIdent(re, "tabung_" + Yymmdd(d)) + " h WHERE 1";
      const std::string deposits = gen == 2 ? bank.T("deposito_history") + " h WHERE h.tanggal = '" + date + "'"
                                            : db::QuoteIdent(re, "deposito_" + Yymmdd(d)) + " h WHERE 1";
      const std::string ledger = gen == 2 ? bank.T("acc_history") + " a WHERE a.tanggal = '" + date + "'"
                                          : db::QuoteIdent(re, "acc_" + Yymmdd(d)) + " a WHERE 1";
      // Uses the alias p since it is placed in a subquery beside the ledger's a. For the first
      // generation it names a table that does not exist for the first of the days, so it may only
      // be used after that one.
      const std::string ledger_before = gen == 2 ? bank.T("acc_history") + " p WHERE p.tanggal = '" + prev + "'"
                                                 : db::QuoteIdent(re, "acc_" + Yymmdd(d - 1)) + " p WHERE 1";
      const std::string loans = gen == 2 ? bank.T("kredit_history") + " h WHERE h.tanggal = '" + date + "'"
                                         : db::QuoteIdent(re, "kredit_" + Yymmdd(d)) + " h WHERE 1";
      // Both members are queries: the bank itself supplies the expected count, or "SELECT 0" where
      // no row may break the rule.
      struct Same {
        const char* what;
        std::string got, want;
      };
      // A deposit with status 'C' still counts until its maturity day has passed. The loan check
      // uses <=>, which treats two NULLs as equal and does not yield NULL itself, so a balance
      // missing on one side only is counted as a difference.
      std::vector<Same> same = {
          {"every savings account opened by the day",
           "SELECT COUNT(*) FROM " + savings,
           "SELECT COUNT(*) FROM " + bank.T("tabung") + " WHERE tgl_buka <= '" + date + "' AND kode_produk <> 'AKP'"},
          {"every deposit open on the day",
           "SELECT COUNT(*) FROM " + deposits,
           "SELECT COUNT(*) FROM " + bank.T("deposito") + " WHERE tgl_buka <= '" + date + "' AND (status <> 'C' OR "
           "tgl_jatuh_tempo >= '" + date + "')"},
          {"a ledger row breaking opening + movement = closing",
           "SELECT COUNT(*) FROM " + ledger + " AND a.saldo_akhir <> a.saldo_awal + IF((SELECT d_or_k FROM " +
               bank.T("perkiraan") + " k WHERE k.kode_perk = a.kode_perk) = 'D', a.debet - a.kredit, a.kredit - a.debet)",
           "SELECT 0"},
          {"a loan whose bank balance differs from its balance",
           "SELECT COUNT(*) FROM " + loans + " AND NOT (h.saldo_bank <=> h.baki_debet)", "SELECT 0"},
      };
      // The first generation keeps no snapshot of the day before the five weeks.
      if (gen == 2 || d > model.end_day - kDailyDays + 1)
        same.push_back({"a ledger opening other than the day before's closing",
                        "SELECT COUNT(*) FROM " + ledger + " AND a.saldo_awal <> COALESCE((SELECT p.saldo_akhir FROM " +
                            ledger_before + " AND p.kode_kantor = a.kode_kantor AND p.kode_perk = a.kode_perk), 0)",
                        "SELECT 0"});
      for (const Same& c : same) EXPECT_EQ(bank.One(c.got), bank.One(c.want)) << c.what;
      // Counts of broken rows are also zero on empty tables, so each day must hold savings and
      // loans. This also rules out the savings counts agreeing at zero.
      EXPECT_NE(bank.One("SELECT COUNT(*) FROM " + savings), "0");
      EXPECT_NE(bank.One("SELECT COUNT(*) FROM " + loans), "0");
    }
    // Ties the constant to the five weeks the forms need: a smaller kDailyDays would only shorten
    // the loop, and the checks inside it would still pass.
    EXPECT_EQ(days, 35);
    // The last day's balances are the accounts' own, and the ledger moved in the fortnight.
    const std::string last_savings = gen == 2 ? bank.T("tabung_history") + " h WHERE h.tanggal = '2025-12-31'"
                                              : db::QuoteIdent(re, "tabung_251231") + " h WHERE 1";
    EXPECT_EQ(bank.One("SELECT SUM(h.saldo_akhir) FROM " + last_savings),
              bank.One("SELECT SUM(saldo_akhir) FROM " + bank.T("tabung")));
    // The second generation is searched over the whole fortnight, the first in the table of one
    // day, 22 December. Either way a single row must have both debits and credits.
    const std::string moved = gen == 2 ? bank.T("acc_history") + " WHERE tanggal BETWEEN '2025-12-18' AND '2025-12-31' AND "
                                       : db::QuoteIdent(re, "acc_251222") + " WHERE ";
    EXPECT_NE(bank.One("SELECT COUNT(*) FROM " + moved + "debet > 0 AND kredit > 0"), "0");
  }
}

// The loan, foreclosure, interbank and transfer cases of the fortnight (2025-12-18 … 31).
TEST(DemoBankDb, TheFortnightHoldsTheCasesOfTheCreditAndFundFlowForms) {
  DemoBank bank;
  bank.Build(Small(2));
  const std::string t = bank.T("kretrans"), k = bank.T("kredit"), h = bank.T("kredit_history");
  // Refers to the alias t, so each query that uses it has to give that alias to its transaction
  // table. It starts with a blank but ends without one, so whatever follows must bring its own.
  const std::string in = " t.tgl_trans BETWEEN '2025-12-18' AND '2025-12-31'";
  struct Case {
    const char* what;
    std::string sql;
    // A minimum and not an exact count, so the generator may add cases without breaking the test.
    int at_least;
  };
  // Where a case is about loans, COUNT(DISTINCT) keeps two bookings on one loan from counting
  // twice. Improved quality compares 17 December, the day before the fortnight, with the 31st: a
  // higher number is worse, so going from 3 to 1 counts.
  const std::vector<Case> cases = {
      {"loans topped up by 80 and 60",
       "SELECT COUNT(DISTINCT t.no_rekening) FROM " + t + " t WHERE" + in +
           " AND ((t.my_kode_trans = 80 AND t.kode_trans = '080') OR (t.my_kode_trans = 60 AND t.kode_trans = '060'))",
       5},
      {"topped-up loans with a second tranche",
       "SELECT COUNT(DISTINCT t.no_rekening) FROM " + t + " t WHERE" + in + " AND t.my_kode_trans = 100 AND "
       "t.kode_trans = '140' AND LEFT(t.keterangan, 9) = 'Pencairan' AND EXISTS (SELECT 1 FROM " + t + " u WHERE "
       "u.no_rekening = t.no_rekening AND u.my_kode_trans IN (60, 80) AND u.tgl_trans BETWEEN '2025-12-18' AND '2025-12-31')",
       2},
      {"partial payoffs", "SELECT COUNT(*) FROM " + t + " t WHERE" + in +
                              " AND t.my_kode_trans = 300 AND t.keterangan LIKE 'Pelunasan Sebagian%'", 1},
      {"instalment partial payoffs", "SELECT COUNT(*) FROM " + t + " t WHERE" + in +
                                         " AND t.my_kode_trans = 300 AND t.keterangan LIKE 'Angsuran Pelunasan Sebagian%'", 1},
      {"payoffs before maturity",
       "SELECT COUNT(*) FROM " + t + " t JOIN " + k + " b ON b.no_rekening = t.no_rekening WHERE" + in +
           " AND t.my_kode_trans = 300 AND b.flag_pelunasan = 1 AND b.tgl_jatuh_tempo > t.tgl_trans",
       1},
      {"a code 60 on a loan whose quality improved",
       "SELECT COUNT(*) FROM " + t + " t JOIN " + h + " e ON e.no_rekening = t.no_rekening AND e.tanggal = '2025-12-31' "
       "JOIN " + h + " p ON p.no_rekening = t.no_rekening AND p.tanggal = '2025-12-17' WHERE" + in +
           " AND t.my_kode_trans = 60 AND p.my_kolek_number > e.my_kolek_number",
       1},
      {"a disbursement of a type 500 loan",
       "SELECT COUNT(*) FROM " + t + " t JOIN " + k + " b ON b.no_rekening = t.no_rekening WHERE" + in +
           " AND t.my_kode_trans = 100 AND b.type_kredit = '500'",
       1},
      {"foreclosed assets written down",
       "SELECT COUNT(DISTINCT t.no_rekening) FROM " + t + " t WHERE" + in + " AND t.my_kode_trans = 711", 2},
      {"an asset written down that was taken over more than 1,800 days before",
       "SELECT COUNT(*) FROM " + t + " t JOIN " + t + " a ON a.no_rekening = t.no_rekening AND a.my_kode_trans = 700 WHERE" +
           in + " AND t.my_kode_trans = 711 AND a.tgl_trans < '2025-12-31' - INTERVAL 1800 DAY",
       1},
      {"savings moved through other banks",
       "SELECT COUNT(DISTINCT t.kode_trans) FROM " + bank.T("tabtrans") + " t WHERE" + in +
           " AND t.kode_trans IN ('115', '203', '215')",
       3},
      {"deposits moved through other banks",
       "SELECT COUNT(DISTINCT t.kode_trans) FROM " + bank.T("deptrans") + " t WHERE" + in + " AND t.kode_trans IN ('115', '215')",
       2},
      {"savings of other banks", "SELECT COUNT(*) FROM " + bank.T("tabung") + " WHERE abp = 1", 1},
      {"funds of other banks in and out",
       "SELECT COUNT(DISTINCT t.kode_trans) FROM " + bank.T("abptrans") + " t WHERE" + in + " AND t.kode_trans IN ('100', '203')",
       2},
      {"tellers with a cash account under 101",
       "SELECT COUNT(DISTINCT kode_perk_kas) FROM " + db::QuoteIdent(bank.target().sys_db, "sys_daftar_user") +
           " WHERE kode_perk_kas LIKE '101%'",
       1},
  };
  // All the queries are plain counts and so yield a number for std::stoi even when nothing
  // matches.
  for (const Case& c : cases) EXPECT_GE(std::stoi(bank.One(c.sql)), c.at_least) << c.what;
  // Transfers through other banks leave the savings as they were: in and out the same amount.
  EXPECT_EQ(bank.One("SELECT COUNT(*) FROM (SELECT no_rekening FROM " + bank.T("tabtrans") + " WHERE kode_trans IN ('115', "
                     "'203', '215') GROUP BY no_rekening HAVING SUM(IF(my_kode_trans = 100, pokok, -pokok)) <> 0) x"),
            "0");
}

}  // namespace
}  // namespace rovalt::demobank
