// The demo bank's parts that need no database: schema files, variants, options, the seeded
// stream, the password digest and the shape of the generated data.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <filesystem>
#include <fstream>
#include <set>

#include "chart.h"
#include "dates.h"
#include "model.h"
#include "options.h"
#include "pkg/utils/error.h"
#include "prng.h"
#include "schema.h"
#include "sha1.h"
#include "test_support.h"

namespace rovalt::demobank {
namespace {

// How the reports match account and customer numbers: trimmed, only letters and digits, any
// case, leading zeros dropped.
std::string Cleaned(const std::string& s) {
  // Example: "00-12.A" becomes "0012a" in the loop and "12a" after the zeros go. The unsigned char
  // casts matter because isalnum and tolower are undefined for negative char values.
  std::string out;
  for (char c : s) {
    if (std::isalnum(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // With nothing but zeros, or an empty string, the search returns npos and min caps it at the
  // length, so "000" cleans to "".
  out.erase(0, std::min(out.find_first_not_of('0'), out.size()));
  return out;
}

TEST(DemoBankSchema, BuiltinFilesHoldEveryTemplateFamily) {
  const Schema& s = BuiltinSchema();
  std::map<std::string, int> families;
  std::set<std::string> names;
  for (const auto& t : s.tables) {
    EXPECT_TRUE(names.insert(t.name).second) << "table listed twice: " << t.name;
    for (const char* prefix : {"lbi_2018_", "lbi_ref_", "slik_ref"}) {
      // rfind with position 0 can match only at the start, so this is a starts-with test. The map
      // creates a missing count as 0, which makes an absent family fail below as 0 instead of
      // crashing.
      if (t.name.rfind(prefix, 0) == 0) ++families[prefix];
    }
    if (t.name.rfind("slik_ref", 0) == 0) {
      EXPECT_GE(t.ColumnIndex("sandi"), 0) << t.name;
    }
  }
  EXPECT_EQ(families["lbi_2018_"], 45);
  EXPECT_EQ(families["lbi_ref_"], 70);
  EXPECT_EQ(names.count("lbi_2018_00_14"), 0u);
  for (const char* seg : {"slik_a01", "slik_d01", "slik_d02", "slik_f01", "slik_f02", "slik_f06",
                          "slik_k01", "slik_m01", "slik_p01"}) {
    EXPECT_EQ(names.count(seg), 1u) << seg;
  }
  // Every fixed code row fits its table.
  for (const auto& row : s.codes) {
    auto it = std::find_if(s.tables.begin(), s.tables.end(), [&](const TableDef& t) { return t.name == row.table; });
    // Must be fatal: the iterator is dereferenced on the next line.
    ASSERT_NE(it, s.tables.end()) << row.table;
    // Auto-increment columns take no value in a code row, so a table of three columns with an
    // auto-increment id expects two values.
    size_t cols = std::count_if(it->columns.begin(), it->columns.end(), [](const ColumnDef& c) { return !c.auto_increment; });
    EXPECT_EQ(row.values.size(), cols) << row.table;
  }
  int ktp = 0;
  // The comparison adds 1 for a match and 0 otherwise. The table name is checked first, so
  // values[1] is read only in rows of that table.
  for (const auto& row : s.codes) ktp += row.table == "css_kode_jenis_identitas" && row.values[1] == "KTP";
  EXPECT_EQ(ktp, 1);
}

TEST(DemoBankSchema, MalformedLinesNameTheirLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  x int\n", "t.txt:1: baris di luar tabel"},
      {"table a\n  x\n", "t.txt:2: kolom tanpa tipe"},
      {"table a\n  x int\n  x int\n", "t.txt:3: kolom ganda"},
      {"table a\n  x int\nunique u y\n", "t.txt:3: kolom kunci tidak ada"},
      {"table a\n  x int gen=3\n", "t.txt:2: pilihan tidak dikenal"},
      {"variant g only\n", "t.txt:1: variant perlu"},
  };
  for (const auto& [text, want] : cases) {
    // A fresh schema per case, because five of the six texts touch only table "a" or nothing and
    // must not see what an earlier, half-parsed text left behind.
    Schema s;
    try {
      ParseSchemaText(text, "t.txt", s);
      // Reached only when the parser did not throw. The failure is not fatal, so the remaining
      // cases still run.
      ADD_FAILURE() << "accepted: " << text;
    } catch (const Error& e) {
      // Only the start of the message is compared: file, line and the beginning of the reason.
      // What follows, such as the offending name, may change freely.
      EXPECT_EQ(std::string(e.what()).rfind(want, 0), 0u) << e.what();
    }
  }
}

TEST(DemoBankSchema, VariantsChooseOneColumnPerGroup) {
  const Schema& s = BuiltinSchema();
  // Gives the column names of one table as the shape builds it. A table the shape leaves out gives
  // an empty set, which the generation checks below rely on.
  auto columns_of = [&](const Shape& shape, const std::string& table) {
    for (const auto& t : TablesFor(s, shape)) {
      if (t.name == table) {
        std::set<std::string> cols;
        for (const auto& c : t.columns) cols.insert(c.name);
        return cols;
      }
    }
    return std::set<std::string>{};
  };
  // No tokens: each group falls back to its default column, here baki_debet and no_spk_terakhir.
  const Shape defaults = MakeShape(s, 2, {});
  auto kredit = columns_of(defaults, "kredit");
  EXPECT_TRUE(kredit.count("baki_debet") && !kredit.count("saldo_bank"));
  EXPECT_TRUE(kredit.count("no_spk_terakhir") && !kredit.count("no_spk_baru"));
  // Each token swaps out the default of its own group, so saldo_bank removes baki_debet without
  // being told to.
  const Shape alt = MakeShape(s, 1, {"saldo_bank", "no_spk_baru", "join_account"});
  kredit = columns_of(alt, "kredit");
  EXPECT_TRUE(!kredit.count("baki_debet") && kredit.count("saldo_bank"));
  EXPECT_TRUE(!kredit.count("no_spk_terakhir") && kredit.count("no_spk_baru"));
  auto tabung = columns_of(alt, "tabung");
  EXPECT_TRUE(tabung.count("join_account") && !tabung.count("joint_account"));
  // Generation markers only in the second generation.
  EXPECT_FALSE(columns_of(defaults, "ph_kredit_pyad").empty());
  EXPECT_TRUE(columns_of(alt, "ph_kredit_pyad").empty());
  EXPECT_TRUE(columns_of(alt, "tabung_history").empty());

  EXPECT_THROW(MakeShape(s, 2, {"no_such_token"}), Error);
  // Two different columns of one group contradict each other and are refused, while the same token
  // given twice, as below, is harmless.
  EXPECT_THROW(MakeShape(s, 2, {"baki_debet", "saldo_bank"}), Error);
  EXPECT_NO_THROW(MakeShape(s, 2, {"saldo_bank", "saldo_bank"}));
}

TEST(DemoBankOptions, ParsesAndRefuses) {
  const char* good[] = {"demo-bank", "--scale", "large", "--generation", "1", "--seed", "42",
                        "--months", "6", "--variant", "akte,x", "--variant", "y", "--rebuild",
                        "--patch", "--host", "h", "--port", "3307", "--main-db", "m"};
  // Variants are split at commas and add up over repeated flags, so "akte,x" followed by "y" gives
  // three entries in the order given.
  Options o = ParseOptions(static_cast<int>(std::size(good)), good);
  EXPECT_EQ(o.scale, Scale::kLarge);
  EXPECT_EQ(o.generation, 1);
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.months, 6);
  EXPECT_EQ(o.variants, (std::vector<std::string>{"akte", "x", "y"}));
  EXPECT_TRUE(o.rebuild);
  EXPECT_TRUE(o.patch);
  // A count of 1 shows the parser only the program name, so the same array serves as an empty
  // command line and proves that patch is off by default.
  EXPECT_FALSE(ParseOptions(1, good).patch);
  EXPECT_EQ(o.port, 3307);
  EXPECT_EQ(o.main_db, "m");

  // One case per kind of refusal: an unknown word, numbers out of range, a negative seed, a flag
  // without its value and an unknown flag.
  const std::vector<std::vector<const char*>> bad = {
      {"demo-bank", "--scale", "huge"}, {"demo-bank", "--generation", "3"},
      {"demo-bank", "--seed", "-1"},    {"demo-bank", "--months", "0"},
      {"demo-bank", "--port"},          {"demo-bank", "--frobnicate"},
  };
  for (const auto& args : bad) {
    EXPECT_THROW(ParseOptions(static_cast<int>(args.size()), args.data()), Error) << args[1];
  }
}

TEST(DemoBankOptions, TargetComesFromOptionsThenConfigFile) {
  rovalt::testing::TempDir dir;
  const std::string path = (dir.path() / "config.json").string();
  const char* none[] = {"demo-bank"};
  // Has to run before the file is written below.
  EXPECT_THROW(ResolveTarget(ParseOptions(1, none), path), Error);  // no file, nothing given

  std::ofstream(path) << R"({"database_main": {"host": "10.0.0.5", "port": 3307, "name": "bpr_x",
                          "user": "u", "password": "p"}, "database_sys": {"name": "bpr_x_sys"}})";
  // The stream above was a temporary, destroyed at the end of its statement, so the file is
  // flushed and closed before it is read here.
  Target t = ResolveTarget(ParseOptions(1, none), path);
  EXPECT_EQ(t.server.host, "10.0.0.5");
  EXPECT_EQ(t.server.port, 3307);
  EXPECT_EQ(t.server.user, "u");
  EXPECT_EQ(t.server.password, "p");
  // The configured database name goes to main_db and the server part keeps none.
  EXPECT_TRUE(t.server.name.empty());
  EXPECT_EQ(t.main_db, "bpr_x");
  EXPECT_EQ(t.sys_db, "bpr_x_sys");
  // Not in the config: the snapshot name is the main name with "_re" appended.
  EXPECT_EQ(t.snapshot_db, "bpr_x_re");

  const char* over[] = {"demo-bank", "--main-db", "other", "--port", "44306"};
  // Five arguments are the program name and two flag-value pairs. Options win field by field, so
  // sys_db still comes from the file.
  t = ResolveTarget(ParseOptions(5, over), path);
  EXPECT_EQ(t.main_db, "other");
  EXPECT_EQ(t.server.port, 44306);
  EXPECT_EQ(t.sys_db, "bpr_x_sys");

  const char* dashed[] = {"demo-bank", "--main-db", "bpr-x"};
  t = ResolveTarget(ParseOptions(3, dashed), path);
  EXPECT_EQ(t.main_db, "bpr-x");
  // The suffix follows the overridden main name, not the configured one.
  EXPECT_EQ(t.snapshot_db, "bpr-x_re");

  for (const char* name : {"no spaces", "no;semicolons", "no`quotes"}) {
    const char* bad[] = {"demo-bank", "--main-db", name};
    // Parsing happens inside the macro too, so a refusal by either function passes.
    EXPECT_THROW(ResolveTarget(ParseOptions(3, bad), path), Error) << name;
  }
}

TEST(DemoBankRng, StreamIsFixedBySeedAlone) {
  // Golden values: a change here changes every generated bank.
  Rng r(1);
  const uint64_t first = r.Next();
  EXPECT_EQ(first, 12966619160104079557ULL);
  // The second draw of the same generator: an extra draw added before this line would shift the
  // value.
  EXPECT_EQ(r.Next(), 9600361134598540522ULL);
  EXPECT_NE(Rng(2).Next(), first);
  EXPECT_NE(r.Fork("a").Next(), r.Fork("b").Next());
  // Both sides start from a new generator, so equal seed, label and index must be enough to repeat
  // a fork.
  EXPECT_EQ(Rng(1).Fork("x", 7).Next(), Rng(1).Fork("x", 7).Next());
  for (int i = 0; i < 1000; ++i) {
    // Both ends are inclusive, so seven values are allowed.
    const int64_t v = r.Range(-3, 3);
    EXPECT_TRUE(v >= -3 && v <= 3);
  }
}

TEST(DemoBankSha1, KnownDigests) {
  EXPECT_EQ(Sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(Sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Sha1Hex("The quick brown fox jumps over the lazy dog"), "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12");
  // The inputs above fit one 64-byte block with their padding. These 1000 bytes fill 15 blocks and
  // leave 40 bytes over, which exercises the chaining between blocks.
  EXPECT_EQ(Sha1Hex(std::string(1000, 'a')), "291e9a6c66994949b57ba5e650361e98fc36b1ba");
}

TEST(DemoBankModel, SameSeedSameBankAndNumbersStayUnique) {
  const ScaleSize size = SizeFor(Scale::kSmall, 0);
  const Bank a = GenerateBank(size, 5), b = GenerateBank(size, 5);
  // Fatal, because the loop indexes both banks by the same position.
  ASSERT_EQ(a.loans.size(), b.loans.size());
  for (size_t i = 0; i < a.loans.size(); ++i) {
    EXPECT_EQ(a.loans[i].no, b.loans[i].no);
    EXPECT_EQ(a.loans[i].events.size(), b.loans[i].events.size());
  }
  const Bank other = GenerateBank(size, 6);
  bool differs = false;
  for (size_t i = 0; i < a.loans.size(); ++i) {
    // One loan with another plafond or start day is enough; single loans may coincide between
    // seeds.
    differs |= other.loans[i].plafond != a.loans[i].plafond || other.loans[i].start != a.loans[i].start;
  }
  EXPECT_TRUE(differs) << "another seed, another bank";

  for (const auto& o : a.offices) {
    EXPECT_LE(o.size(), 3u);
    EXPECT_NE(o, "000");
  }
  // Loans, savings and deposits share one set, since their numbers must differ across products as
  // well: "00.12" and "12" would both clean to "12" and collide. Customer ids have a set of their
  // own and may equal an account number.
  std::set<std::string> accounts, customers;
  for (const auto& l : a.loans) {
    EXPECT_LE(l.no.size(), 25u);
    EXPECT_TRUE(accounts.insert(Cleaned(l.no)).second) << l.no;
  }
  for (const auto& s : a.savings) EXPECT_TRUE(accounts.insert(Cleaned(s.no)).second) << s.no;
  for (const auto& d : a.deposits) EXPECT_TRUE(accounts.insert(Cleaned(d.no)).second) << d.no;
  for (const auto& c : a.customers) {
    EXPECT_LE(c.id.size(), 20u);
    EXPECT_EQ(c.id.find(' '), std::string::npos);
    EXPECT_TRUE(customers.insert(Cleaned(c.id)).second) << c.id;
  }
}

TEST(DemoBankModel, JournalsBalanceAndCollectibilitySpreads) {
  const Bank bank = GenerateBank(SizeFor(Scale::kMedium, 2), 3);
  for (const auto& j : BuildJournals(bank)) {
    int64_t debet = 0, kredit = 0;
    for (const auto& l : j.lines) debet += l.debet, kredit += l.kredit;
    ASSERT_EQ(debet, kredit) << j.keterangan << " " << j.day;
  }
  std::map<int, int> kol;
  int written_off = 0;
  for (const auto& l : bank.loans) {
    // Each loan gets its own walker, asked for the state on the bank's last day.
    LoanWalker w(l);
    const LoanDay& s = w.At(bank.end_day);
    // Loans that do not exist on the last day count in no class.
    if (!s.exists) continue;
    ++kol[s.kol];
    // A negative writeoff_day means the loan was not written off.
    written_off += s.writeoff_day >= 0;
    EXPECT_GE(s.balance, 0);
  }
  // Class 1 must hold more than three times all the others together: with 10 loans in classes 2 to
  // 5 it needs at least 31.
  EXPECT_GT(kol[1], 3 * (kol[2] + kol[3] + kol[4] + kol[5]));
  for (int k = 2; k <= 5; ++k) EXPECT_GT(kol[k], 0) << "no loan at collectibility " << k;
  EXPECT_GT(written_off, 0);
}

TEST(DemoBankModel, YearEndClosingEmptiesIncomeAndExpenseIntoLastYearsProfit) {
  const Bank bank = GenerateBank(SizeFor(Scale::kSmall, 0), 1);
  const std::vector<Journal> journals = BuildJournals(bank);
  // Per office: what the closing moved, and the income/expense balance left on 31 December.
  std::map<int, int64_t> profit, closed_to_equity;
  // Income and expense per office and account, closing lines included, so each sum must return to
  // zero.
  std::map<int, std::map<std::string, int64_t>> left;
  int closings = 0, without_office = 0;
  const int year_end = DaysFromCivil(2025, 12, 31);
  for (const auto& j : journals) {
    if (j.office < 0) {
      // Counted before the date check below, so the total covers the whole period and not just the
      // days up to the year end.
      ++without_office;
      continue;
    }
    // Later postings belong to the new year and would leave balances that the closing never saw.
    if (j.day > year_end) continue;
    if (j.kode_jurnal == "CLS") {
      ++closings;
      EXPECT_EQ(j.day, year_end);
    }
    for (const auto& l : j.lines) {
      if (l.kode_perk[0] == '4' || l.kode_perk[0] == '5') {
        // Credit minus debit makes income positive and expense negative. With income 100 and
        // expense 60 the profit is 40; the closing debits 100, credits 60 and credits 40 to last
        // year's profit, so both accounts end at 0 and closed_to_equity at 40.
        left[j.office][l.kode_perk] += l.kredit - l.debet;
        // Closing lines are left out here, otherwise the profit would cancel to zero as well.
        if (j.kode_jurnal != "CLS") profit[j.office] += l.kredit - l.debet;
      }
      if (l.kode_perk == kPerkLabaTahunLalu) closed_to_equity[j.office] += l.kredit - l.debet;
    }
  }
  EXPECT_EQ(closings, static_cast<int>(bank.offices.size()));
  for (const auto& [office, accounts] : left) {
    for (const auto& [perk, v] : accounts) EXPECT_EQ(v, 0) << perk << " office " << office;
    EXPECT_EQ(closed_to_equity[office], profit[office]) << "office " << office;
    // Without this, an office whose income equals its expense would pass the checks above with
    // nothing to move.
    EXPECT_NE(profit[office], 0);
  }
  // Two headers without an office on every month end, cancelling each other.
  EXPECT_EQ(without_office, 2 * static_cast<int>(bank.month_ends.size()));
  // The cancelling is checked per account over the whole period, not pair by pair.
  std::map<std::string, int64_t> net;
  for (const auto& j : journals) {
    if (j.office >= 0) continue;
    for (const auto& l : j.lines) net[l.kode_perk] += l.debet - l.kredit;
  }
  for (const auto& [perk, v] : net) EXPECT_EQ(v, 0) << perk;
}

TEST(DemoBankChart, HundredsOfAccountsUnderKnownGroupsIncludingEveryJournalAccount) {
  const std::vector<CodeRow> chart = ChartOfAccounts(BuiltinSchema());
  EXPECT_GE(chart.size(), 500u);
  EXPECT_LE(chart.size(), 3000u);
  // Holds pointers into chart, which must stay unchanged while the map is in use.
  std::map<std::string, const CodeRow*> by_code;
  for (const auto& row : chart) {
    // Fatal, because fixed positions up to 5 are read below.
    ASSERT_EQ(row.values.size(), 6u);
    ASSERT_TRUE(row.values[0]);
    EXPECT_TRUE(by_code.emplace(*row.values[0], &row).second) << "code twice: " << *row.values[0];
  }
  // A second pass, so a parent may stand after its children in the chart.
  for (const auto& [code, row] : by_code) {
    const auto& parent = row->values[1];
    // No parent, or an empty one, marks a top-level account.
    if (!parent || parent->empty()) continue;
    auto it = by_code.find(*parent);
    ASSERT_NE(it, by_code.end()) << code << " under unknown " << *parent;
    // Position 4 is "G" for a group and "D" for a detail account; only groups may have children.
    EXPECT_EQ(it->second->values[4], "G") << code << " under a detail account";
    // Five-character codes must match their parent in position 5. Those starting with 3 are
    // exempt.
    if (code.size() == 5 && code[0] != '3') {
      EXPECT_EQ(row->values[5], it->second->values[5]) << code << " on the other side than its group";
    }
  }
  for (const char* perk : {kPerkKas, kPerkKredit, kPerkTabungan, kPerkDeposito, kPerkModal,
                           kPerkPendBunga, kPerkBebanHapus, kPerkLabaTahunLalu}) {
    // Fatal, because by_code[perk] would insert a null pointer for a missing code and the next
    // line would follow it.
    ASSERT_TRUE(by_code.count(perk)) << perk;
    EXPECT_EQ(by_code[perk]->values[4], "D") << perk << " must be a detail account";
  }
}

TEST(DemoBankSchema, EveryCodeListTheCoreKeepsHasRows) {
  const Schema& s = BuiltinSchema();
  std::map<std::string, int> rows;
  for (const auto& row : s.codes) ++rows[row.table];
  int lists = 0;
  for (const auto& t : s.tables) {
    if (t.name.rfind("lbi_ref_", 0) != 0) continue;
    ++lists;
    // A list without rows reads as 0 here and fails.
    EXPECT_GE(rows[t.name], 2) << t.name;
  }
  // Keeps the loop from passing because the prefix matched too few tables.
  EXPECT_EQ(lists, 70);
  // The rules our reports apply name these codes.
  std::set<std::string> kualitas, program;
  for (const auto& row : s.codes) {
    if (row.table == "lbi_ref_18_kualitas") kualitas.insert(*row.values[0]);
    if (row.table == "lbi_ref_24_program_pemerintah") program.insert(*row.values[0]);
  }
  // The quality codes must be exactly these five, while the programme list below may hold more
  // than the two named.
  EXPECT_EQ(kualitas, (std::set<std::string>{"1", "2", "3", "4", "5"}));
  EXPECT_TRUE(program.count("10") && program.count("22"));
}

}  // namespace
}  // namespace rovalt::demobank
