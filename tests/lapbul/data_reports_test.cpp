// The data service's readers of one report for the soundness rating, on scratch databases: the
// report that serves a period, Forms 00, 01/02, 00_8, 00_2 and 00_3 as stored, and the loan and
// collateral forms 06 and 06_1 streamed.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "modules/lapbul/lapbul_data_service.h"
#include "scratch_db.h"

namespace rovalt::testing {
namespace {

using lapbulsync::Service;

// Each test gets its own scratch main database and a sibling named after it with _pelaporan. The
// service looks up reports in the main database's register and reads the form tables in the
// sibling. Tests build only the tables they need, so a missing table or column is itself a case,
// and most readers are first called before their table exists. Rows are chosen so that a wrong
// filter, order or default changes the expected value.
class LapbulDataReports : public ::testing::Test {
 protected:
  // The reporting database is made first because tests create form tables in it straight away. Of
  // the three pools only the first is set, so whatever these readers do has to work through the
  // main pool. The register starts empty, with an auto-increment id that gives its rows an age.
  void SetUp() override {
    AdminExec("CREATE DATABASE " + Rep());
    pools_.SetPools(db_.pool(), nullptr, nullptr);
    svc_ = std::make_unique<Service>(&pools_, nullptr, nullptr, db_.name());
    db_.Exec("CREATE TABLE " + db_.name() +
             ".status_pelaporan (id INT AUTO_INCREMENT PRIMARY KEY, "
             "kode_laporan VARCHAR(20), periode VARCHAR(20), jenis_pelaporan VARCHAR(50), prefix_table "
             "VARCHAR(100))");
  }
  // The service goes before the reporting database is dropped. That database is created by hand in
  // SetUp, so it has to be dropped by hand too.
  void TearDown() override {
    svc_.reset();
    AdminExec("DROP DATABASE IF EXISTS " + Rep());
  }
  std::string Rep() const { return db_.name() + "_pelaporan"; }
  // Takes the text after VALUES, so one call can add several rows, and their order in the text
  // becomes their id order. Cases about the newest row depend on that.
  void Register(const std::string& values) {
    db_.Exec("INSERT INTO " + db_.name() +
             ".status_pelaporan (kode_laporan, periode, jenis_pelaporan, "
             "prefix_table) VALUES " +
             values);
  }
  // Folds the answer into one text, prefix then period, so that a case needs one comparison. A
  // lookup that finds nothing gives two empty fields and shows as a lone bar.
  std::string Find(const std::string& periode, Service::ReportScope scope = Service::ReportScope::AnyPeriod) {
    const auto r = svc_->FindReportForPeriod(Context(), periode, scope);
    return r.prefix + "|" + r.periode;
  }

  PooledScratchDb db_;
  // The service is built on a pointer to this member, which is declared before svc_ and so
  // outlives it.
  db::DBPool pools_;
  std::unique_ptr<Service> svc_;
};

// With an empty register the lookup falls back on table names. 202402_1 beats 202401_0, and its
// period 202402 is the part of the prefix before the underscore. Two look-alikes carry greater
// months: one has a trailing x, the other an X where an underscore belongs, which a LIKE pattern
// with an unescaped underscore would accept.
TEST_F(LapbulDataReports, ReportThatServesAPeriod) {
  using S = Service::ReportScope;
  // Nothing registered: the greatest report bank-profile table, the template and look-alikes aside.
  for (const char* t : {"202401_0_lbi_2018_00", "202402_1_lbi_2018_00", "lbi_2018_00",
                        "202403_0_lbi_2018_00x", "202499_0_lbiX2018_00"})
    db_.Exec("CREATE TABLE " + Rep() + ".`" + t + "` (id INT)");
  EXPECT_EQ(Find("20251231"), "202402_1|202402");
  // SameMonth does not use the table fallback: the same tables that just served AnyPeriod give
  // nothing here.
  EXPECT_EQ(Find("20251231", S::SameMonth), "|");

  // Row order matters as well as content. Of the valid LAPBUL and LAPBULBPR rows, 202407_0 is
  // inserted last, and the x;y row after it has a prefix that cannot be used. The SLIK row has the
  // highest kind of its month but belongs to another report code.
  Register(
      "('LAPBUL', '202512', '0', '202512_0'), ('LAPBUL', '202512', '1', '202512_1'), "
      "('LAPBUL', '202512', '3', 'bad-prefix!'), ('LAPBULBPR', '202406', NULL, '202406_0'), "
      "('SLIK', '202512', '9', '202512_9'), ('LAPBUL', '202511', '0', ''), ('LAPBUL', '202407', '0', "
      "'202407_0'), "
      "('LAPBUL', '202408', '0', 'x;y')");
  // For 20251130 the month's one row has an empty prefix, so SameMonth finds nothing and AnyPeriod
  // moves on. It then takes 202407_0 although 202512_1 is a later month, so newest means last
  // registered, not greatest period. The request for 20230630 ends at the same row, which shows
  // that the fallback may return a report later than the period asked for.
  struct Case {
    const char* periode;
    S scope;
    const char* want;
  } cases[] = {
      {"2025-12-31", S::AnyPeriod, "202512_1|202512"},  // the correction wins, a bad prefix is passed over
      {" 20251231 ", S::SameMonth, "202512_1|202512"},
      {"202406", S::SameMonth, "202406_0|202406"},    // a NULL kind counts as 0
      {"20251130", S::SameMonth, "|"},                // an empty prefix names no report
      {"20251130", S::AnyPeriod, "202407_0|202407"},  // the newest valid row
      {"20230630", S::AnyPeriod, "202407_0|202407"},
  };
  for (const auto& c : cases) EXPECT_EQ(Find(c.periode, c.scope), c.want) << c.periode;
}

TEST_F(LapbulDataReports, FormsAsStoredAndAbsentWhenMissing) {
  const std::string p = "202512_1";
  // Before any table exists each reader answers "absent" instead of throwing. A caller can so tell
  // a form that was not filed from a database error. The prefix with a backtick gets the same
  // answer, since it cannot be part of a table name.
  EXPECT_FALSE(svc_->ReadForm00(Context(), p));
  EXPECT_FALSE(svc_->ReadPositions(Context(), p, "01"));
  EXPECT_FALSE(svc_->ReadRatios0008(Context(), p));
  EXPECT_FALSE(svc_->ReadOfficers(Context(), p, "00_2"));
  EXPECT_FALSE(svc_->ReadPositions(Context(), p, "06"));
  EXPECT_FALSE(svc_->ReadForm00(Context(), "bad`name"));

  const std::string t = Rep() + "." + p;
  db_.Exec("CREATE TABLE " + t +
           "_lbi_2018_00 (sandi_bpr VARCHAR(255), nama_bpr VARCHAR(255), alamat_bpr TEXT, "
           "no_telepon VARCHAR(50))");
  EXPECT_FALSE(svc_->ReadForm00(Context(), p));  // no row
  // The outer spaces are deliberate: this reader hands the texts on as stored, so trimming is left
  // to its caller. The NULL address becomes an empty text.
  db_.Exec("INSERT INTO " + t + "_lbi_2018_00 VALUES (' 600123 ', 'PT BPR DEMO ', NULL, '0274')");
  auto f = svc_->ReadForm00(Context(), p);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->sandi_bpr, " 600123 ");
  EXPECT_EQ(f->nama_bpr, "PT BPR DEMO ");
  EXPECT_EQ(f->alamat_bpr, "");

  db_.Exec("CREATE TABLE " + t +
           "_lbi_2018_01 (id INT AUTO_INCREMENT PRIMARY KEY, sandi_kantor VARCHAR(3), "
           "sandi_pos VARCHAR(12), jumlah DECIMAL(20,2))");
  // Offices '000', NULL and '' are kept, while '001' and '002' are dropped, so three of five rows
  // remain in id order. The first kept row is therefore 100.5 and not the 5 of office '001', which
  // was inserted before it. Its position code loses the leading space, and the NULL amount of the
  // second reads 0.
  db_.Exec("INSERT INTO " + t +
           "_lbi_2018_01 (sandi_kantor, sandi_pos, jumlah) VALUES ('001', '1000000000', 5), "
           "('000', ' 1000000000', 100.5), (NULL, '1100000000', NULL), ('', '3000000000', 7), ('002', "
           "'3000000000', 9)");
  auto pos = svc_->ReadPositions(Context(), p, "01");
  ASSERT_TRUE(pos);
  ASSERT_EQ(pos->size(), 3u);
  EXPECT_EQ((*pos)[0].sandi_pos, "1000000000");
  EXPECT_DOUBLE_EQ((*pos)[0].jumlah, 100.5);
  EXPECT_DOUBLE_EQ((*pos)[1].jumlah, 0);
  // A form without an office column gives every row.
  db_.Exec("CREATE TABLE " + t + "_lbi_2018_02 (sandi_pos VARCHAR(10), jumlah DECIMAL(20,2))");
  db_.Exec("INSERT INTO " + t + "_lbi_2018_02 VALUES ('4000000000', 1), ('5000000000', 2)");
  EXPECT_EQ(svc_->ReadPositions(Context(), p, "02")->size(), 2u);

  db_.Exec("CREATE TABLE " + t +
           "_lbi_2018_00_8 (id INT AUTO_INCREMENT PRIMARY KEY, sandi_pos VARCHAR(20), "
           "nilai_rasio DECIMAL(10,2))");
  // Codes are trimmed and put in upper case before they become map keys, so ' npl ' and 'NPL' are
  // one key. The later row wins: 2 is replaced by 3.25. A NULL ratio stays in the map as 0 instead
  // of being left out.
  db_.Exec("INSERT INTO " + t +
           "_lbi_2018_00_8 (sandi_pos, nilai_rasio) VALUES (' npl ', 2), ('0203', NULL), "
           "('NPL', 3.25)");
  auto ratios = svc_->ReadRatios0008(Context(), p);
  ASSERT_TRUE(ratios);
  EXPECT_DOUBLE_EQ(ratios->at("NPL"), 3.25);
  EXPECT_DOUBLE_EQ(ratios->at("0203"), 0);

  db_.Exec("CREATE TABLE " + t +
           "_lbi_2018_00_2 (id INT PRIMARY KEY, nama VARCHAR(100), nik VARCHAR(20), "
           "jabatan VARCHAR(10), keterangan VARCHAR(100))");
  // Row 2 is inserted before row 1 so that the expected order can come from the id and not from
  // insertion. The NULL cells and the committee columns, which the table does not have yet, both
  // read as empty texts.
  db_.Exec("INSERT INTO " + t +
           "_lbi_2018_00_2 VALUES (2, 'Kedua', NULL, '201', 'Komisaris Utama'), "
           "(1, 'Pertama', '3301', '101', NULL)");
  auto board = svc_->ReadOfficers(Context(), p, "00_2");
  ASSERT_TRUE(board);
  ASSERT_EQ(board->size(), 2u);
  EXPECT_EQ((*board)[0].nama, "Pertama");
  EXPECT_EQ((*board)[0].jabatan, "101");
  EXPECT_EQ((*board)[1].keterangan, "Komisaris Utama");
  EXPECT_EQ((*board)[0].komite_audit, "");
  // The committee columns of the board form come as stored.
  db_.Exec("ALTER TABLE " + t +
           "_lbi_2018_00_2 ADD komite_audit CHAR(2), ADD komite_pemantauan CHAR(2), "
           "ADD komite_renum_dan_nominasi CHAR(2), ADD komite_manajemen_resiko CHAR(2), "
           "ADD komisaris_independen CHAR(1)");
  db_.Exec("UPDATE " + t +
           "_lbi_2018_00_2 SET komite_audit = '01', komite_pemantauan = '02', "
           "komite_renum_dan_nominasi = '03', komite_manajemen_resiko = '04', "
           "komisaris_independen = '1' WHERE id = 2");
  board = svc_->ReadOfficers(Context(), p, "00_2");
  ASSERT_TRUE(board);
  // Joining the five fields in a fixed order gives 01, 02, 03, 04 and 1 as one text. Two swapped
  // columns would change it, which a check for non-empty fields would miss.
  EXPECT_EQ((*board)[1].komite_audit + (*board)[1].komite_pemantauan +
                (*board)[1].komite_renum_dan_nominasi + (*board)[1].komite_manajemen_resiko +
                (*board)[1].komisaris_independen,
            "010203041");
  EXPECT_EQ((*board)[0].komite_audit + (*board)[0].komisaris_independen, "");
  // This form names its people in nama_organ_pelaksana, and the reader puts that into the same
  // nama field as the board form, so callers handle one officer type. The form has no nik column,
  // and the field stays empty.
  db_.Exec("CREATE TABLE " + t +
           "_lbi_2018_00_3 (id INT PRIMARY KEY, nama_organ_pelaksana VARCHAR(100), "
           "jabatan VARCHAR(10))");
  db_.Exec("INSERT INTO " + t + "_lbi_2018_00_3 VALUES (1, 'Organ', '301')");
  auto organs = svc_->ReadOfficers(Context(), p, "00_3");
  ASSERT_TRUE(organs);
  ASSERT_EQ(organs->size(), 1u);
  EXPECT_EQ((*organs)[0].nama, "Organ");
  EXPECT_EQ((*organs)[0].nik, "");
}

TEST_F(LapbulDataReports, ProfileFormsByExactNames) {
  // Shows which two tables were chosen, with nothing on either side of the bar when no table was
  // found. The register stays empty throughout this test, so the choice rests on table names
  // alone.
  auto forms = [&](const std::string& periode) {
    const auto f = svc_->ReadProfileForms(Context(), periode);
    return f.form00_table + "|" + f.form01_table;
  };
  EXPECT_EQ(forms("20251231"), "|");
  // The month's own name is not the report's (which carries its kind): the greatest report wins,
  // and its balance sheet beside it.
  for (const char* t : {"202511_0", "202512_1", "202512_0"}) {
    db_.Exec("CREATE TABLE " + Rep() + "." + t + "_lbi_2018_00 (nama_bpr VARCHAR(255), no_telepon VARCHAR(50))");
    db_.Exec("CREATE TABLE " + Rep() + "." + t + "_lbi_2018_01 (sandi_kantor VARCHAR(3), sandi_pos VARCHAR(12), "
             "jumlah DECIMAL(20,2))");
  }
  // Only 202512_1 gets rows, so the name KOREKSI proves which report was read. Its balance sheet
  // has 10 for office '000' and 3 for '001'; one position of 10 is expected, the branch being left
  // out.
  db_.Exec("INSERT INTO " + Rep() + ".202512_1_lbi_2018_00 VALUES ('PT BPR KOREKSI', NULL)");
  db_.Exec("INSERT INTO " + Rep() + ".202512_1_lbi_2018_01 VALUES ('000', '1000000000', 10), ('001', '1000000000', 3)");
  const auto f = svc_->ReadProfileForms(Context(), "2025-12-31");
  EXPECT_EQ(f.form00_table, "202512_1_lbi_2018_00");
  EXPECT_EQ(f.form01_table, "202512_1_lbi_2018_01");
  ASSERT_TRUE(f.form00);
  EXPECT_EQ(f.form00->nama_bpr, "PT BPR KOREKSI");
  EXPECT_EQ(f.form00->sandi_bpr, "");  // a column the template lacks reads empty
  ASSERT_TRUE(f.form01);
  ASSERT_EQ(f.form01->size(), 1u);
  EXPECT_DOUBLE_EQ((*f.form01)[0].jumlah, 10);
  // A table named by the period itself, then the month, then the template.
  db_.Exec("CREATE TABLE " + Rep() + ".lbi_2018_00 (nama_bpr VARCHAR(255))");
  // Creating the template changes the answer for the same period: an exact name goes before the
  // search for the greatest report. The balance sheet side turns empty, because once the template
  // serves as the profile form, the sheet of 202512_1 is not borrowed.
  EXPECT_EQ(forms("20251231"), "lbi_2018_00|");  // the template has no balance sheet beside it
  db_.Exec("CREATE TABLE " + Rep() + ".202512_lbi_2018_01 (sandi_pos VARCHAR(12), jumlah DECIMAL(20,2))");
  // The two forms are looked up separately by exact name. The profile still comes from the
  // template while the balance sheet comes from the table named by the month.
  EXPECT_EQ(forms("20251231"), "lbi_2018_00|202512_lbi_2018_01");
  // The text 2025 names no month, and the template is passed over for it. The result is the
  // greatest report again, with its own balance sheet.
  EXPECT_EQ(forms("2025"), "202512_1_lbi_2018_00|202512_1_lbi_2018_01");
}

// The loan and collateral forms, streamed: texts trimmed (bindings in lower case), amounts read
// as strtod reads them whatever their spelling, a column the form lacks as 0 or "", rows
// without an account skipped, and a missing form or a prefix that is no report's "absent".
TEST_F(LapbulDataReports, LoanAndCollateralFormsStreamed) {
  const std::string p = "202512_2";
  // Returns the reader's own answer beside the collected rows, because zero rows can mean two
  // things: a form that is there but empty, or no form at all.
  const auto loans = [&](const std::string& prefix) {
    std::vector<Service::LoanRow06> out;
    const bool read = svc_->StreamLoans06(Context(), prefix, [&](const Service::LoanRow06& r) { out.push_back(r); });
    return std::make_pair(read, out);
  };
  const auto collaterals = [&](const std::string& prefix) {
    std::vector<std::string> out;
    const bool read = svc_->StreamCollateral061(Context(), prefix, [&](const Service::Collateral061& c) {
      out.push_back(c.no_rekening + "|" + c.jenis_agunan + "|" + c.ikatan);
    });
    return std::make_pair(read, out);
  };
  EXPECT_FALSE(loans(p).first);
  EXPECT_FALSE(collaterals(p).first);
  EXPECT_FALSE(loans("bad`name").first);

  // The opening backtick is part of this text and the closing one follows the form number in each
  // statement. A table name that begins with digits is so quoted as a whole.
  const std::string t = Rep() + ".`" + p;
  // Amounts as text, so every spelling a template may hold reaches the reader; no collateral
  // amounts, allowance or guarantor columns.
  db_.Exec("CREATE TABLE " + t +
           "_lbi_2018_06` (id INT AUTO_INCREMENT PRIMARY KEY, no_rekening VARCHAR(30), baki_debet VARCHAR(30), "
           "kualitas VARCHAR(3), kategori_usaha VARCHAR(255), ppap_dibentuk DECIMAL(20,2))");
  // Each row tests one reading. A NULL kualitas becomes 1, '0x10' becomes 16 as strtod reads
  // hexadecimal, 'abc' becomes 0 and '1e3' becomes 1000. The last row has no account number and is
  // still delivered with an empty one; the skipping of such rows concerns the collateral form, not
  // this one.
  db_.Exec("INSERT INTO " + t +
           "_lbi_2018_06` (no_rekening, baki_debet, kualitas, kategori_usaha, ppap_dibentuk) VALUES "
           "(' K1 ', ' 1500.25 ', NULL, ' 2 ', 7.5), ('K2', '+7', '3', NULL, NULL), "
           "('K3', '0x10', ' 5', '1', 0), ('K4', 'abc', '2', '', 1), (NULL, '1e3', '1', '3', 2)");
  const auto [read, rows] = loans(p);
  ASSERT_TRUE(read);
  // This stops the test on a wrong count, since the loop below uses the row index to reach into
  // want.
  ASSERT_EQ(rows.size(), 5u);
  struct Want {
    const char* no_rekening;
    double baki_debet;
    int kualitas;
    const char* kategori_usaha;
    double ppap_dibentuk;
  } want[] = {{"K1", 1500.25, 1, "2", 7.5}, {"K2", 7, 3, "", 0}, {"K3", 16, 5, "1", 0}, {"K4", 0, 2, "", 1},
              {"", 1000, 1, "3", 2}};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].no_rekening, want[i].no_rekening) << i;
    EXPECT_EQ(rows[i].baki_debet, want[i].baki_debet) << i;
    EXPECT_EQ(rows[i].kualitas, want[i].kualitas) << i;
    EXPECT_EQ(rows[i].kategori_usaha, want[i].kategori_usaha) << i;
    EXPECT_EQ(rows[i].ppap_dibentuk, want[i].ppap_dibentuk) << i;
    EXPECT_EQ(rows[i].gol_penjamin, "") << i;
    EXPECT_EQ(rows[i].nilai_agun_liquid + rows[i].nilai_agun_non_liquid + rows[i].cad_kerugian_penurunan, 0) << i;
  }

  db_.Exec("CREATE TABLE " + t + "_lbi_2018_06_1` (id INT AUTO_INCREMENT PRIMARY KEY, no_rekening VARCHAR(30), "
           "jenis_agunan VARCHAR(255), ikatan_agunan_detail VARCHAR(5))");
  // Of five rows, those with an empty and a NULL account are skipped. The others are trimmed, and
  // the binding ' C ' becomes c. A NULL type or binding leaves its field empty but keeps the row,
  // as in K2||h.
  db_.Exec("INSERT INTO " + t + "_lbi_2018_06_1` (no_rekening, jenis_agunan, ikatan_agunan_detail) VALUES "
           "(' K1 ', ' 201 ', ' C '), ('', '101', 'a'), (NULL, '101', 'a'), ('K1', '105', NULL), "
           "('K2', NULL, 'H')");
  EXPECT_EQ(collaterals(p), std::make_pair(true, std::vector<std::string>{"K1|201|c", "K1|105|", "K2||h"}));
  // A collateral form without account numbers lists nothing, yet is there.
  db_.Exec("CREATE TABLE " + Rep() + ".`202512_3_lbi_2018_06_1` (jenis_agunan VARCHAR(255))");
  db_.Exec("INSERT INTO " + Rep() + ".`202512_3_lbi_2018_06_1` VALUES ('101')");
  EXPECT_EQ(collaterals("202512_3"), std::make_pair(true, std::vector<std::string>{}));
}

// The business plan's two searches: usable rows only (a plain prefix whose balance sheet
// exists), a correction over the routine report, the bounded latest search before the
// unbounded one.
TEST_F(LapbulDataReports, PositionReportByTheTwoSearches) {
  using S = Service::PositionSearch;
  // Turns an absent result into the word none, so a case can expect "no report" in the same column
  // as a prefix.
  const auto find = [&](const std::string& periode, S search) {
    const auto r = svc_->FindPositionReport(Context(), periode, search);
    return r ? r->prefix + "|" + r->periode : std::string("none");
  };
  EXPECT_EQ(find("202411", S::Latest), "none");
  // 202409_0 gets a balance sheet here but is registered below under another report code. Its
  // table alone must not make it a candidate.
  for (const char* p : {"202411_0", "202411_1", "202410_0", "202412_0", "202409_0"})
    db_.Exec("CREATE TABLE " + Rep() + ".`" + std::string(p) + "_lbi_2018_01` (id INT)");
  // 202411_2 is registered without its balance sheet; 202408_0's prefix is no table name.
  db_.Exec("CREATE TABLE " + Rep() + ".`202411_2_lbi_2018_00` (id INT)");
  // The kind ' 1' is stored with a space and under LAPBULBPR, and it still has to beat the plain
  // '0' of the same month. Kind 2 would beat both if its balance sheet existed.
  Register("('LAPBUL', '202411', '0', '202411_0'), ('LAPBULBPR', '202411', ' 1', '202411_1'), "
           "('LAPBUL', '202411', '2', '202411_2'), ('LAPBUL', '202410', NULL, '202410_0'), "
           "('SLIK', '202409', '0', '202409_0'), ('LAPBUL', '202408', '0', 'x`y'), "
           "('LAPBUL', '202412', '0', '202412_0')");
  // Latest first looks for the greatest period not after the one asked for. As text, 202410 is
  // below 2024101 and 202411 is above it, so 202410_0 is the answer. For 202409 the one older row
  // has an unusable prefix, so the second search runs without the bound and gives 202412_0, a
  // later month than was asked for.
  struct Case {
    const char* periode;
    S search;
    const char* want;
  } cases[] = {
      {"202411", S::Exact, "202411_1|202411"},   // the correction; kind 2 has no balance sheet
      {"202411", S::Latest, "202411_1|202411"},
      {"202410", S::Exact, "202410_0|202410"},   // a NULL kind counts as 0
      {"202409", S::Exact, "none"},              // another report code
      {"202409", S::Latest, "202412_0|202412"},  // nothing at or before: the newest of any period
      {"202411x", S::Exact, "none"},
      {"202499", S::Latest, "202412_0|202412"},
      {"2024101", S::Latest, "202410_0|202410"},  // compared as text
  };
  for (const auto& c : cases) EXPECT_EQ(find(c.periode, c.search), c.want) << c.periode;
}

// Position sums: office '000' alone when it has rows, else every office; trimmed positions.
TEST_F(LapbulDataReports, PositionSumsByTheBankOfficeRule) {
  // The text stops inside the backticks, before the form number, so that one loop can create both
  // tables.
  const std::string t = Rep() + ".`202511_0_lbi_2018_";
  for (const char* f : {"01", "02"})
    db_.Exec("CREATE TABLE " + t + f + "` (id INT AUTO_INCREMENT PRIMARY KEY, sandi_kantor VARCHAR(3), "
             "sandi_pos VARCHAR(12), jumlah DECIMAL(20,2))");
  // Office '000' has rows here, so the 4 of '001' and the 9 of '002' are left out, and position
  // 1200000000 does not appear at all. A position whose amount is NULL stays in the map as 0. The
  // row with an empty position is dropped even though it belongs to '000'.
  db_.Exec("INSERT INTO " + t + "01` (sandi_kantor, sandi_pos, jumlah) VALUES ('000', ' 1101000000 ', 10.5), "
           "('001', '1101000000', 4), ('000', '1103010000', NULL), ('002', '1200000000', 9), ('000', '', 3)");
  // No row of '000' here, so the offices are added up: 1 + 2.25 = 3.25, with the trailing space of
  // the second code trimmed before grouping.
  db_.Exec("INSERT INTO " + t + "02` (sandi_kantor, sandi_pos, jumlah) VALUES ('001', '4101010100', 1), "
           "('002', '4101010100 ', 2.25), ('001', '5101000000', NULL)");
  const auto sums = svc_->SumPositions(Context(), "202511_0", "01");
  ASSERT_TRUE(sums);
  EXPECT_EQ(*sums, (std::map<std::string, double>{{"1101000000", 10.5}, {"1103010000", 0}}));
  EXPECT_EQ(svc_->SumPositions(Context(), "202511_0", "02"),
            (std::map<std::string, double>{{"4101010100", 3.25}, {"5101000000", 0}}));
  EXPECT_FALSE(svc_->SumPositions(Context(), "202511_0", "01_1"));  // no such table
  EXPECT_FALSE(svc_->SumPositions(Context(), "202511_0", "06"));
  EXPECT_FALSE(svc_->SumPositions(Context(), "202511_0;x", "01"));
}

// Form 06 aggregates on a handful of loans whose every total is worked out by hand; an older
// form without the plan's columns reads them empty.
TEST_F(LapbulDataReports, LoanAggregatesOfForm06) {
  const std::string t = Rep() + ".`202511_0_lbi_2018_06`";
  EXPECT_FALSE(svc_->AggregateLoans06(Context(), "202511_0"));
  db_.Exec("CREATE TABLE " + t + " (id INT PRIMARY KEY, nomor_cif VARCHAR(20), sektor_ekonomi VARCHAR(10), "
           "baki_debet DECIMAL(20,2), jenis_penggunaan VARCHAR(5), kategori_usaha VARCHAR(5), kualitas VARCHAR(2), "
           "cad_kerugian_penurunan DECIMAL(20,2), ckpn_aset_kurang_baik DECIMAL(20,2), "
           "ckpn_aset_tidak_baik DECIMAL(20,2), status_restrukturisasi VARCHAR(5))");
  // Codes are stored with spaces, leading zeros, NULLs and unknown values on purpose. Sizes '1'
  // and '01' share a group: 100 + 50 = 150. Purpose '39' and a NULL purpose fall into the last
  // group: -5 + 25 = 20. Loan 2 has 99 in both ckpn columns, which must not count because its
  // recorded allowance of 20 is above 0.
  db_.Exec("INSERT INTO " + t + " VALUES "
           "(1, 'C1', ' 009000', 100, '10', '1', '1', 0, NULL, NULL, ''),"
           "(2, ' C1 ', '009000', 50, ' 20', '01', '3', 20, 99, 99, NULL),"    // allowance as recorded
           "(3, '', '471100', 70, '31', '2', ' 4', 0, 5, 6, '10'),"          // allowance from the two
           "(4, NULL, '471100', 30, '32', '3', '5', NULL, NULL, NULL, '21'),"  // restructured: low quality
           "(5, 'C2', '', 40, '33', '9', '2', 0, NULL, NULL, ''),"
           "(6, 'C3', NULL, 25, NULL, NULL, NULL, 0, NULL, NULL, 'Y'),"
           "(7, 'C4', '681000', -5, '39', '02', '1', 0, NULL, NULL, '')");
  const auto a = svc_->AggregateLoans06(Context(), "202511_0");
  ASSERT_TRUE(a);
  ASSERT_TRUE(a->sectors);
  std::vector<std::string> sectors;
  for (const auto& s : *a->sectors) sectors.push_back(s.sektor + "=" + std::to_string(static_cast<int>(s.baki_debet)));
  // Loans 5 and 6 have no sector and appear in no entry, so the sectors add up to 245 while the
  // purpose and size totals are 310. A negative balance stays in its sector.
  EXPECT_EQ(sectors, (std::vector<std::string>{"009000=150", "471100=100", "681000=-5"}));
  EXPECT_EQ(a->by_purpose, (std::map<std::string, double>{{"0621", 100}, {"0622", 50}, {"0624", 70}, {"0625", 30},
                                                          {"0626", 40}, {"0627", 20}, {"0620", 310}}));
  EXPECT_EQ(a->by_size, (std::map<std::string, double>{{"0631", 150}, {"0632", 65}, {"0633", 30}, {"0634", 65},
                                                       {"0630", 310}}));
  ASSERT_TRUE(a->npl);
  EXPECT_EQ(a->npl->npl, 150);             // loans 2, 3, 4
  EXPECT_EQ(a->npl->npl_allowance, 31);    // 20 + (5 + 6) + 0
  EXPECT_EQ(a->npl->npl_net, 119);
  // The problem loans give 150, loan 5 of quality 2 adds 40 and loan 6 adds 25 through its status
  // alone. Loan 3 qualifies both by quality and by status but is counted once.
  EXPECT_EQ(a->low_quality, 215);          // 2, 3, 4, 5 by quality, 6 restructured
  // Debtors: C1 150, loan 3 (ROW_3) 70, C2 40, ROW_4 30, C3 25; C4 has no balance.
  EXPECT_EQ(a->top25_debtors, 315);

  // Only the parts asked for are read.
  const auto some = svc_->AggregateLoans06(Context(), "202511_0", Service::kNpl | Service::kTopDebtors);
  ASSERT_TRUE(some);
  EXPECT_FALSE(some->sectors || some->by_purpose || some->by_size || some->low_quality);
  EXPECT_EQ(some->npl->npl, 150);
  EXPECT_EQ(some->top25_debtors, 315);

  // The allowance above the problem loans: net never below 0.
  db_.Exec("UPDATE " + t + " SET cad_kerugian_penurunan = 500 WHERE id = 2");
  EXPECT_EQ(svc_->AggregateLoans06(Context(), "202511_0")->npl->npl_net, 0);

  const std::string old = Rep() + ".`202510_0_lbi_2018_06`";
  db_.Exec("CREATE TABLE " + old + " (id INT PRIMARY KEY, sektor_ekonomi VARCHAR(10), baki_debet DECIMAL(20,2), "
           "kualitas VARCHAR(2), cad_kerugian_penurunan DECIMAL(20,2))");
  db_.Exec("INSERT INTO " + old + " VALUES (1, '009000', 10, '3', 0), (2, '009000', 5, '1', 0)");
  const auto o = svc_->AggregateLoans06(Context(), "202510_0");
  ASSERT_TRUE(o);
  // Without the purpose and size columns both loans fall into the last group of each map, 10 + 5 =
  // 15, the same place a NULL code goes. The parts are still present, since the form itself
  // exists.
  EXPECT_EQ(o->by_purpose->at("0627"), 15);
  EXPECT_EQ(o->by_size->at("0634"), 15);
  EXPECT_EQ(o->npl->npl_allowance, 0);
  EXPECT_EQ(o->top25_debtors, 15);  // every loan a debtor of its own
}

// The largest depositors over savings and time deposits together, the nominal before the
// balance, one key per row without a customer number.
TEST_F(LapbulDataReports, TopDepositorsOverSavingsAndDeposits) {
  const std::string p = "202511_0";
  EXPECT_FALSE(svc_->TopDepositors(Context(), p, 25));
  db_.Exec("CREATE TABLE " + Rep() + ".`202511_0_lbi_2018_11` (id INT PRIMARY KEY, nomor_cif VARCHAR(20), "
           "nominal DECIMAL(20,2), jumlah DECIMAL(20,2))");
  // Customer A has 100 by its nominal, plus 50 from row 2, whose nominal of 0 gives way to the
  // balance. Row 4 has a nominal of -5, which is not replaced by its balance of 99. At this point
  // only the savings form exists, and that is enough for an answer.
  db_.Exec("INSERT INTO " + Rep() + ".`202511_0_lbi_2018_11` VALUES (1, 'A', 100, 1), (2, ' A', 0, 50), "
           "(3, '', NULL, 30), (4, NULL, -5, 99), (5, 'B', NULL, NULL)");
  EXPECT_EQ(svc_->TopDepositors(Context(), p, 25), 180);  // A 150, TAB_3 30; a negative row is left out
  db_.Exec("CREATE TABLE " + Rep() + ".`202511_0_lbi_2018_12` (id INT PRIMARY KEY, nomor_cif VARCHAR(20), "
           "nominal DECIMAL(20,2), jumlah DECIMAL(20,2))");
  // Deposit row 3 is not savings row 3: TAB_3 and DEP_3 are two customers.
  db_.Exec("INSERT INTO " + Rep() + ".`202511_0_lbi_2018_12` VALUES (1, 'B', 200, 0), (2, 'A', 20, 0), "
           "(3, '', 40, 0)");
  // With both forms the customers are B 200, A 150 + 20 = 170, DEP_3 40 and TAB_3 30. The first
  // two give 370, the first three 410 and all four 440. A top of 0 is treated as 1 and gives 200.
  struct Case {
    int top;
    double want;
  } cases[] = {{25, 440}, {1, 200}, {2, 370}, {3, 410}, {0, 200}};
  for (const auto& c : cases) EXPECT_EQ(svc_->TopDepositors(Context(), p, c.top), c.want) << c.top;
}

TEST_F(LapbulDataReports, CapitalLinesAndRatioRowsInOrder) {
  const std::string p = "202511_0";
  EXPECT_FALSE(svc_->ReadCapital0006(Context(), p));
  EXPECT_FALSE(svc_->ReadRatioRows0008(Context(), p));
  db_.Exec("CREATE TABLE " + Rep() + ".`202511_0_lbi_2018_00_6` (id INT AUTO_INCREMENT PRIMARY KEY, "
           "jenis_modal VARCHAR(50), jenis VARCHAR(50), jumlah DECIMAL(20,2))");
  // Lines are grouped by their two trimmed keys: '1' and ' 1 ' join to 150, and NULL joins the
  // empty text to 10. The keys stay text, so '01' is a different line from '1'. The result comes
  // in text order of the keys, the empty one first, and not in row order.
  db_.Exec("INSERT INTO " + Rep() + ".`202511_0_lbi_2018_00_6` (jenis_modal, jenis, jumlah) VALUES "
           "('1', '1', 100), (' 1 ', '1 ', 50), ('01', '2', NULL), (NULL, NULL, 7), ('', '', 3)");
  std::vector<std::string> lines;
  const auto capital = svc_->ReadCapital0006(Context(), p);
  ASSERT_TRUE(capital);
  for (const auto& c : *capital)
    lines.push_back(c.jenis_modal + "|" + c.jenis + "|" + std::to_string(static_cast<int>(c.jumlah)));
  EXPECT_EQ(lines, (std::vector<std::string>{"||10", "01|2|0", "1|1|150"}));

  db_.Exec("CREATE TABLE " + Rep() + ".`202511_0_lbi_2018_00_8` (id INT PRIMARY KEY, sandi_pos VARCHAR(20), "
           "nilai_rasio DECIMAL(10,2))");
  // The ids are inserted out of order to show that rows come back by id. Unlike the map from
  // ReadRatios0008, this reader keeps both NPL rows, the second as 0 for its NULL, so a caller can
  // choose between duplicates itself.
  db_.Exec("INSERT INTO " + Rep() + ".`202511_0_lbi_2018_00_8` VALUES (3, '0101', 24.35), (1, ' npl ', 2), "
           "(2, 'NPL', NULL)");
  std::vector<std::string> rows;
  const auto ratios = svc_->ReadRatioRows0008(Context(), p);
  ASSERT_TRUE(ratios);
  for (const auto& r : *ratios) rows.push_back(r.code + "=" + std::to_string(r.value));
  EXPECT_EQ(rows, (std::vector<std::string>{"NPL=2.000000", "NPL=0.000000", "0101=24.350000"}));
}

TEST(LapbulKpmmCode, TheCapitalAdequacyCodesInTheirOrder) {
  // The rank is a code's place in the order of preference, and -1 means it is not one of them.
  // Spaces and letter case do not matter, but the whole code must match: '1' is not '01', and CARX
  // is not CAR. The yes-or-no check has to agree with the rank for each code.
  struct Case {
    const char* code;
    int rank;
  } cases[] = {{"0101", 0}, {" kpmm ", 1}, {"CAR", 2}, {"0421110", 3}, {"1100", 4}, {"01", 5},
               {"RASIO_KPMM", 6}, {"0102", -1}, {"", -1}, {"1", -1}, {"CARX", -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(lapbulsync::KpmmCodeRank(c.code), c.rank) << c.code;
    EXPECT_EQ(lapbulsync::IsKpmmRatioCode(c.code), c.rank >= 0) << c.code;
  }
}

// A missing pool throws, whereas a missing form is answered as absent. Keeping the two apart
// prevents a lost connection from being taken for a bank that filed nothing.
TEST(LapbulDataReportsNoPool, ReadersRefuseWithoutAPool) {
  db::DBPool pools;
  Service svc(&pools, nullptr, nullptr, "bpr_db");
  EXPECT_THROW(svc.FindReportForPeriod(Context(), "20251231", Service::ReportScope::AnyPeriod), Error);
  EXPECT_THROW(svc.ReadForm00(Context(), "202512_0"), Error);
}

}  // namespace
}  // namespace rovalt::testing
