// The file format on its own: the streaming writer, the SAX reader with its bounds, the checks of
// creation statements and the restore's value rules. No database.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "modules/maintenance/backup_ddl.h"
#include "modules/maintenance/backup_file_reader.h"
#include "modules/maintenance/backup_file_writer.h"
#include "modules/maintenance/backup_table_writer.h"
#include "pkg/response/json.h"
#include "test_support.h"

namespace rovalt::testing {
namespace {

using service::BackupLayout;
using service::BackupReadLimits;
using service::BackupRow;
using service::BackupScalar;
using service::TargetColumn;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Points TMPDIR at a folder of the test's own before the test body runs; dir_ has to stay declared
// before tmp_, which takes its path. The aliases BackupWriter and BackupReader give the same
// fixture two suite names.
class TmpFixture : public ::testing::Test {
 protected:
  TempDir dir_;
  EnvGuard tmp_{"TMPDIR", dir_.str()};

  // Numbered names let one test write several inputs without overwriting an earlier one. The
  // temporary stream closes within its statement, so a reader given the path finds the whole text.
  std::string Write(const std::string& text) {
    const std::string path = dir_.str() + "/f" + std::to_string(++n_) + ".zo4vezeve";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  int n_ = 0;
};

using BackupWriter = TmpFixture;

// Feeds rows through the streaming writer, then parses the file and encodes it again with the
// ordinary encoder. Equal bytes prove indentation, key order, escapes and number form at once; the
// single checks after that pin down what became of each value.
TEST_F(BackupWriter, WritesWhatTheSystemEncoderWritesWithSortedKeysAndTwoSpaces) {
  // The names are not in byte order here, so a sorted result has to come from SortedColumnOrder.
  // The kinds matter as much as the names, since they decide whether a value is written as a
  // number, a date or text.
  std::vector<db::Column> cols = {{"zeta", db::ColumnKind::kInteger},
                                  {"Alpha", db::ColumnKind::kDecimal},
                                  {"tgl", db::ColumnKind::kDate},
                                  {"waktu", db::ColumnKind::kDateTime},
                                  {"catatan", db::ColumnKind::kText},
                                  {"rasio", db::ColumnKind::kFloat}};
  // The explicit length 8 counts a, NUL, b, <, &, >, the quote and the byte 0xFF. Without it the
  // string would end at the NUL and the row would hold just "a".
  const std::vector<db::Row> rows = {
      {"9223372036854775807", "1234.50", "2024-01-31", "2024-01-31 13:45:10",
       std::string("a\0b<&>\"\xff", 8), "0.25"},
      {"-5", std::nullopt, "0000-00-00", "2024-02-01 00:00:00", "", "nan"},
      {std::nullopt, "-0.01", std::nullopt, "0000-00-00 00:00:00", "baris\nkedua", "1e+300"}};
  service::TempFile f = service::TempFile::Create("writer.json");
  service::BackupJsonWriter w(f);
  // The keys b_table, c_empty and d_entry are handed over already in byte order, because the text
  // is compared with an encoder that sorts them. c_empty covers an array with nothing between its
  // start and end.
  w.StartObject();
  w.Key("b_table");
  w.StartArray();
  // Worked out once from the columns and used for each row; it has to belong to the same cols that
  // WriteRow gets.
  const auto order = service::SortedColumnOrder(cols);
  for (const auto& r : rows) service::WriteRow(w, cols, order, r);
  w.EndArray();
  w.Key("c_empty");
  w.StartArray();
  w.EndArray();
  w.Key("d_entry");
  w.StartObject();
  w.Key("ddl");
  w.String("CREATE VIEW `v` AS select 1");
  w.EndObject();
  w.EndObject();
  // Ends the writing before the file is read back through its path.
  f.Finish();
  const std::string text = ReadAll(f.path());

  const json::Json parsed = json::Json::parse(text);
  EXPECT_EQ(text, json::Encode(parsed, 2));
  const auto& r0 = parsed["b_table"][0];
  // The largest signed 64-bit value. It would not survive a detour through double, so equality
  // shows that the digits were copied as an integer.
  EXPECT_EQ(r0["zeta"], 9223372036854775807LL);
  EXPECT_EQ(r0["Alpha"], "1234.50");  // DECIMAL stays text
  EXPECT_EQ(r0["catatan"], "ab<&>\"\xEF\xBF\xBD");  // NUL dropped, bad byte replaced
  EXPECT_EQ(r0["rasio"], 0.25);
  const auto& r1 = parsed["b_table"][1];
  EXPECT_TRUE(r1["Alpha"].is_null());
  EXPECT_TRUE(r1["tgl"].is_null());  // zero date
  EXPECT_EQ(r1["waktu"], "2024-02-01");  // midnight
  EXPECT_EQ(r1["catatan"], "");
  EXPECT_EQ(r1["rasio"], "nan");  // not a JSON number: text
  EXPECT_TRUE(parsed["b_table"][2]["waktu"].is_null());
  // Searched in the raw text, because parsing turns the escapes back into <, & and > and would
  // hide whether they were written.
  EXPECT_NE(text.find("\\u003c\\u0026\\u003e"), std::string::npos);
  // Keys in byte order: capitals first.
  EXPECT_LT(text.find("\"Alpha\""), text.find("\"catatan\""));
}

// Follows the JSON grammar, not what strtod accepts: digits are needed on both sides of a point
// and after an exponent, and a leading plus or a needless leading zero is refused. So "1e+300"
// passes, while "1.", ".5" and "01" do not.
TEST(BackupWriterNumbers, OnlyJsonNumbersPassAsNumbers) {
  for (const char* ok : {"0", "-12", "3.5", "1e+300", "-0.001E-7"}) EXPECT_TRUE(service::IsJsonNumber(ok)) << ok;
  for (const char* bad : {"", "-", "01", ".5", "1.", "inf", "NaN", "0x1", "1e", "+1"})
    EXPECT_FALSE(service::IsJsonNumber(bad)) << bad;
}

// Records what the reader reports, as text.
class Recorder : public service::BackupVisitor {
 public:
  void Begin(const std::string& n) override { log += "B(" + n + ")"; }
  void Ddl(std::string d) override { log += "D(" + d + ")"; }
  void BeginRows() override { log += "["; }
  // Each scalar is logged as its kind's number followed directly by its text. In the first test
  // {"x": 1} gives "x=21;", kind 2 and text 1, true gives "11", null gives "0" and an empty string
  // gives "3". Reordering BackupScalar::Kind would therefore change the expected logs.
  void Row(BackupRow& row) override {
    log += "{";
    for (const auto& [k, v] : row) log += k + "=" + std::to_string(static_cast<int>(v.kind)) + v.text + ";";
    log += "}";
  }
  void EndRows() override { log += "]"; }
  void End() override { log += "E"; }
  std::string log;
};

using BackupReader = TmpFixture;

// In the first file b stands before a, and the log keeps that order. 1.50 arrives with its
// trailing zero, which shows that the number's text is passed on and not a converted double.
TEST_F(BackupReader, ReportsBothLayoutsInFileOrderWithTheNumbersText) {
  Recorder t;
  service::ReadBackupFile(
      Write(R"({"b": [{"x": 1, "y": "", "z": null, "w": true, "f": 1.50}], "a": []})"),
      BackupLayout::kTables, {}, t);
  EXPECT_EQ(t.log, "B(b)[{x=21;y=3;z=0;w=11;f=21.50;}]EB(a)[]E");

  // The delimiter J is needed because the statement contains )" after "a int", which would end a
  // plain raw string. The number is the largest unsigned 64-bit value, beyond the signed range. A
  // view without rows logs no brackets, and an empty entry logs just its begin and end.
  Recorder e;
  service::ReadBackupFile(Write(R"J({"t": {"ddl": "CREATE TABLE t (a int)", "rows": [{"a": 18446744073709551615}]}, "v": {"ddl": "CREATE VIEW v AS select 1"}, "n": {}})J"),
                          BackupLayout::kEntries, {}, e);
  EXPECT_EQ(e.log, "B(t)D(CREATE TABLE t (a int))[{a=218446744073709551615;}]EB(v)D(CREATE VIEW v AS select 1)EB(n)E");
}

// Each case must throw an Error whose text starts with the given words. The reader works as a
// stream, so the Recorder may already have been told about earlier parts of a file that is refused
// later.
TEST_F(BackupReader, RefusesOtherShapesAndEveryBound) {
  struct Case {
    BackupLayout layout;
    std::string text;
    std::string error;
  };
  // Lowers the bounds so that small inputs reach them: the row with four keys breaks the limit of
  // 3, and the file with three tables breaks the limit of 2.
  BackupReadLimits small;
  small.value_bytes = 1 << 20;
  small.row_keys = 3;
  small.entries = 2;
  // 3 MiB against a bound of 1 MiB. In the last case the raw string stops inside the value of p,
  // big supplies the content, and the closing piece ends the value, row, array and object.
  const std::string big(3 << 20, 'x');
  const std::vector<Case> cases = {
      {BackupLayout::kTables, "[1]", "format backup tidak valid: isi berkas harus berupa objek JSON"},
      {BackupLayout::kTables, "", "format backup tidak valid: [json.exception.parse_error.101]"},
      {BackupLayout::kTables, R"({"a": [1]})", "format backup tidak valid: tabel a: setiap baris harus berupa objek"},
      {BackupLayout::kTables, R"({"a": {}})", "format backup tidak valid: tabel a: objek tidak diharapkan"},
      {BackupLayout::kTables, R"({"a": [{"x": [1]}]})", "format backup tidak valid: tabel a: array tidak diharapkan"},
      {BackupLayout::kTables, R"({"a": 5})", "format backup tidak valid: tabel a: harus berupa array baris"},
      {BackupLayout::kTables, R"({"a": []} x)", "format backup tidak valid: [json.exception.parse_error.101]"},
      {BackupLayout::kEntries, R"({"e": {"rows": [], "ddl": "x"}})", "format backup tidak valid: entri e: `ddl` harus muncul sekali, sebelum `rows`"},
      {BackupLayout::kEntries, R"({"e": {"ddl": 5}})", "format backup tidak valid: entri e: `ddl` harus berupa teks"},
      {BackupLayout::kEntries, R"({"e": {"other": 5}})", "format backup tidak valid: entri e: kunci tidak dikenal: other"},
      {BackupLayout::kEntries, R"({"e": []})", "format backup tidak valid: entri e: array tidak diharapkan"},
      {BackupLayout::kTables, R"({"a": [{"p":1,"q":2,"r":3,"s":4}]})", "baris di berkas backup melebihi batas 3 kolom"},
      {BackupLayout::kTables, R"({"a": [], "b": [], "c": []})", "berkas backup melebihi batas 2 entri"},
      {BackupLayout::kTables, R"({"a": [{"p": ")" + big + "\"}]}", "nilai di berkas backup melebihi batas 1 MiB"},
  };
  for (const auto& c : cases) {
    Recorder r;
    try {
      service::ReadBackupFile(Write(c.text), c.layout, small, r);
      // Just the first 60 characters go into the message, or the 3 MiB case would flood the log.
      ADD_FAILURE() << "accepted: " << c.text.substr(0, 60);
    } catch (const Error& e) {
      // Compares the beginning alone, since the JSON parser adds its own position and detail after
      // the error number.
      EXPECT_EQ(std::string(e.what()).substr(0, c.error.size()), c.error) << c.text.substr(0, 60);
    }
  }
}

TEST(BackupDdl, AcceptsTheServersOwnStatementsAndRenamesThem) {
  // LIKE stands in a default value, DATA DIRECTORY in a comment text and select is a quoted column
  // name. None of them may count as a clause, so the check has to tell quoted text from keywords.
  const auto t = service::CheckDdl(
      "t_a", "CREATE TABLE `t_a` (\n  `id` int(11) NOT NULL,\n  `select` varchar(5) DEFAULT 'LIKE',\n"
             "  PRIMARY KEY (`id`)\n) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COMMENT='DATA DIRECTORY'");
  EXPECT_EQ(t.kind(), service::CheckedDdl::Kind::kTable);
  // The 32 characters reach just past `id`: 13 for "CREATE TABLE ", 10 for the quoted new name, 2
  // for the space and bracket, 3 for the line break and indent, and 4 for `id`. They show the new
  // name in place and the start of the body unchanged.
  EXPECT_EQ(t.For("rvrs_x_n").substr(0, 32), "CREATE TABLE `rvrs_x_n` (\n  `id`");
  // For() puts in the new name and leaves out DEFINER and SQL SECURITY, so the renamed view no
  // longer names an account. ALGORITHM and the select stay as they were. The next case shows that
  // "or replace" goes too and that lower-case keywords are recognised and kept.
  const auto v = service::CheckDdl(
      "v_a", "CREATE ALGORITHM=UNDEFINED DEFINER=`root`@`%` SQL SECURITY DEFINER VIEW `v_a` AS "
             "select `t_a`.`id` AS `id` from `t_a`");
  EXPECT_EQ(v.kind(), service::CheckedDdl::Kind::kView);
  EXPECT_EQ(v.For("s"), "CREATE ALGORITHM=UNDEFINED VIEW `s` AS select `t_a`.`id` AS `id` from `t_a`");
  EXPECT_EQ(service::CheckDdl("v", "create or replace definer=current_user() sql security invoker view v as select 1").For("s"),
            "create view `s` as select 1");
  // The entry's name and the name in the statement may differ in case, and the engine may be
  // written in quotes with spaces around the equals sign.
  EXPECT_EQ(service::CheckDdl("Aria1", "CREATE TABLE aria1 (a int) ENGINE = 'Aria'").kind(),
            service::CheckedDdl::Kind::kTable);
}

TEST(BackupDdl, RefusesAnythingButItsOwnTableOrView) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"CREATE TABLE `bprzed`.`x` (a int)", "nama objek tidak boleh memuat nama database"},
      {"CREATE TABLE `x` (a int)", "membuat objek lain (`x`)"},
      {"DROP TABLE t", "harus berupa CREATE TABLE atau CREATE VIEW"},
      {"CREATE TABLE t (a int); DROP TABLE x", "berisi lebih dari satu pernyataan"},
      {"CREATE TABLE t (a int) DATA DIRECTORY='/tmp'", "memuat DATA DIRECTORY"},
      {"CREATE TABLE t (a int) /*!50100 INDEX  DIRECTORY='/tmp' */", "memuat INDEX DIRECTORY"},
      {"CREATE TABLE t (a int, CONSTRAINT f FOREIGN KEY (a) REFERENCES bprzed.kredit (id))", "memuat FOREIGN KEY"},
      {"CREATE TABLE t (a int REFERENCES bprzed.kredit (id))", "memuat REFERENCES"},
      {"CREATE TABLE t LIKE bprzed.kredit", "memuat LIKE"},
      {"CREATE TABLE t AS SELECT * FROM bprzed.kredit", "memuat SELECT"},
      {"CREATE TABLE t (a int) ENGINE=CONNECT TABLE_TYPE=MYSQL", "engine CONNECT tidak diizinkan"},
      {"CREATE TABLE t (a int) ENGINE=", "engine ? tidak diizinkan"},
      {"CREATE TEMPORARY TABLE t (a int)", "harus berupa CREATE TABLE atau CREATE VIEW"},
      {"CREATE VIEW other AS select 1", "membuat objek lain (other)"},
      {"CREATE TABLE t (a int) /* komentar", "komentar tidak ditutup"},
      {"CREATE TABLE t (a varchar(3) DEFAULT 'x)", "tanda kutip tidak ditutup"},
      {"CREATE TABLE t (a int) -- ;\n", ""},  // a ";" inside a comment is no statement
      {"CREATE TABLE t (a varchar(3) DEFAULT ';')", ""},
  };
  for (const auto& [ddl, why] : cases) {
    if (why.empty()) {
      EXPECT_NO_THROW(service::CheckDdl("t", ddl)) << ddl;
      continue;
    }
    try {
      service::CheckDdl("t", ddl);
      ADD_FAILURE() << "accepted: " << ddl;
    } catch (const Error& e) {
      const std::string want = "ddl entri t ditolak: " + why;
      EXPECT_EQ(std::string(e.what()).substr(0, want.size()), want) << ddl;
    }
  }
}

// A restored value depends on two things, the kind of scalar in the file and the type of the
// column it goes into. Each case runs one such pair through RestoreValue; a want of nullopt stands
// for NULL.
TEST(BackupValues, FollowTheColumnsType) {
  using K = TargetColumn::Kind;
  auto s = [](std::string t) { return BackupScalar{BackupScalar::Kind::kString, std::move(t)}; };
  auto n = [](std::string t) { return BackupScalar{BackupScalar::Kind::kNumber, std::move(t)}; };
  // 1706659200000 ms is 2024-01-31 00:00:00 UTC.
  EnvGuard tz("TZ", "Asia/Jakarta");
  // The C library takes up the new TZ here. Jakarta is seven hours ahead of UTC, so the epoch
  // value used below must come out as 07:00:00 in a DATETIME column, and a conversion in UTC would
  // fail.
  tzset();
  struct Case {
    BackupScalar v;
    K kind;
    std::optional<std::string> want;
  };
  // An empty string stays "" in a text column and becomes NULL in the others tried. Eight digits
  // become a date just when the day exists: 20240229 turns into 2024-02-29, while 20240230 is
  // passed on as it came. The same digits in a text column are left alone, and so is 31/01/2024, a
  // form that is not converted.
  const std::vector<Case> cases = {
      {s(""), K::kText, ""},
      {s(""), K::kOther, std::nullopt},
      {s(""), K::kDate, std::nullopt},
      {BackupScalar{}, K::kText, std::nullopt},
      {BackupScalar{BackupScalar::Kind::kBool, "1"}, K::kOther, "1"},
      {n("9223372036854775807"), K::kOther, "9223372036854775807"},
      {n("1.2345678901234567e+20"), K::kOther, "1.2345678901234567e+20"},
      {s("2024-01-31 13:45:10"), K::kDateTime, "2024-01-31 13:45:10"},
      {s("2024-01-31 13:45:10"), K::kDate, "2024-01-31"},
      {n("1706659200000"), K::kDate, "2024-01-31"},
      {s(" 1706659200000 "), K::kDateTime, "2024-01-31 07:00:00"},
      {s("20240131"), K::kDate, "2024-01-31"},
      {s("20240230"), K::kDate, "20240230"},
      {s("20240229"), K::kDateTime, "2024-02-29"},
      {s("31/01/2024"), K::kDate, "31/01/2024"},
      {s("13:45:10"), K::kTime, "13:45:10"},
      {s("20240131"), K::kText, "20240131"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(service::RestoreValue(c.v, c.kind), c.want) << c.v.text << " kind " << static_cast<int>(c.kind);
  }
  // The kind comes from the type's name, whatever length, element list or "unsigned" follows. Enum
  // and set count as text, so an empty string in them is kept; decimal and bigint fall under
  // kOther, where it becomes NULL.
  EXPECT_EQ(service::ColumnKindOf("varchar(40)"), K::kText);
  EXPECT_EQ(service::ColumnKindOf("enum('a','b')"), K::kText);
  EXPECT_EQ(service::ColumnKindOf("set('a')"), K::kText);
  EXPECT_EQ(service::ColumnKindOf("mediumtext"), K::kText);
  EXPECT_EQ(service::ColumnKindOf("datetime(6)"), K::kDateTime);
  EXPECT_EQ(service::ColumnKindOf("timestamp"), K::kDateTime);
  EXPECT_EQ(service::ColumnKindOf("date"), K::kDate);
  EXPECT_EQ(service::ColumnKindOf("time"), K::kTime);
  EXPECT_EQ(service::ColumnKindOf("decimal(18,2)"), K::kOther);
  EXPECT_EQ(service::ColumnKindOf("bigint(20) unsigned"), K::kOther);
}

TEST(BackupTempFiles, FolderIsOwnerOnlyAndALinkIsNeverUsed) {
  TempDir dir;
  EnvGuard tmp("TMPDIR", dir.str());
  TempDir elsewhere;
  // Occupies the folder's usual name with a link to another folder. BackupTempDir then has to
  // settle on a different path, and the last check shows that nothing was written through the
  // link.
  std::filesystem::create_directory_symlink(elsewhere.path(), dir.path() / "qxb_backups");
  const std::string used = service::BackupTempDir();
  EXPECT_NE(used, dir.str() + "/qxb_backups");
  // Masking with perms::all leaves out the file type and compares permission bits alone: owner_all
  // means no access for group or others.
  EXPECT_EQ(std::filesystem::status(used).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  std::string path;
  {
    // The file lives as long as this object. While it exists a second Create with the same name
    // must throw, and leaving the block must remove it.
    service::TempFile f = service::TempFile::Create("x.zo4vezeve");
    path = f.path();
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_THROW(service::TempFile::Create("x.zo4vezeve"), Error);  // never overwritten
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

}  // namespace
}  // namespace rovalt::testing
