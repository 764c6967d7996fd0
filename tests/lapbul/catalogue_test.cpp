// The form catalogue and the handler's pure pieces: names, prefixes, ids and value shaping.
#include <gtest/gtest.h>

#include "modules/lapbul/lapbul_catalogue.h"
#include "modules/lapbul/lapbul_handler.h"
#include "modules/lapbul/lapbul_service.h"
#include "pkg/utils/cat.h"

namespace rovalt::lapbul {
namespace {

// Checks the catalogue's lookups and the handler's static helpers without a database: the targets
// and the metadata calls get null pointers. Names pass gates of different width: GetFormMeta
// accepts anything shaped like a form code or form table, IsAdmittedTable wants an exact lowercase
// catalogue table with or without a report prefix, and AdmitForm takes codes and tables in either
// case. The table lbi_2018_00_14 shows the difference, since AdmitForm lets its form code in while
// IsAdmittedTable and IsExportTable refuse it.
TEST(LapbulCatalogue, CountsPerKind) {
  EXPECT_EQ(Catalogue().size(), 46u);
  // One fewer than the catalogue: lbi_2018_00_14 is the form left out of the export.
  EXPECT_EQ(ExportList().size(), 45u);
  EXPECT_FALSE(IsExportTable("lbi_2018_00_14"));
  int singles = 0, delete_first = 0, pdf = 0;
  for (const auto& e : Catalogue()) {
    singles += e.single;
    delete_first += e.delete_first;
    pdf += e.pdf;
    EXPECT_EQ(e.text_code.size(), 4u) << e.form_code;
  }
  EXPECT_EQ(singles, 1);
  EXPECT_EQ(delete_first, 3);
  EXPECT_EQ(pdf, 4);
  int text_codes = 0;
  for (const auto& e : Catalogue()) text_codes += TableOfTextCode(e.text_code).has_value();
  for (int i = 0; i <= 21; ++i)
    text_codes += TableOfTextCode(utils::Cat({i < 10 ? "0" : "", std::to_string(i)})).has_value();
  // The 46 four-digit codes and the 22 two-digit codes 00 to 21 add up to 68, so each of them must
  // resolve.
  EXPECT_EQ(text_codes, 68);
  // The length of the code matters: 01 and 0100 are different forms.
  EXPECT_EQ(*TableOfTextCode("01"), "lbi_2018_00_1");
  EXPECT_EQ(*TableOfTextCode("0100"), "lbi_2018_01");
  EXPECT_EQ(*TableOfTextCode("14"), "lbi_2018_00_14");
}

// The found flag speaks of the name's shape, not of the catalogue: lbi_2018_99 is found although
// admission refuses it, so a caller still has to check admission. A name of another shape comes
// back unchanged with its flags false, and blanks are not trimmed.
TEST(LapbulCatalogue, GetFormMeta) {
  struct Case {
    const char* in;
    const char* table;
    bool found, single, delete_first;
  } cases[] = {
      {"FORM0100", "lbi_2018_01", true, false, false},
      {"form0100", "lbi_2018_01", true, false, false},
      {"form00", "lbi_2018_00", true, true, false},
      {"form0020", "lbi_2018_00_20", true, false, true},
      {"LBI_2018_06", "lbi_2018_06", true, false, false},
      {"lbi_2018_99", "lbi_2018_99", true, false, false},
      {"0100", "0100", false, false, false},
      {" form0100", " form0100", false, false, false},
      {"Nasabah", "Nasabah", false, false, false},
  };
  for (const auto& c : cases) {
    bool found = false;
    FormMeta m = GetFormMeta(c.in, &found);
    EXPECT_EQ(m.TableName, c.table) << c.in;
    EXPECT_EQ(found, c.found) << c.in;
    EXPECT_EQ(m.Single, c.single) << c.in;
    EXPECT_EQ(m.DeleteFirst, c.delete_first) << c.in;
    EXPECT_EQ(ResolveTable(c.in), c.table);
  }
}

TEST(LapbulCatalogue, PrefixesAdmissionAndReportTable) {
  // A prefix is exactly six digits, an underscore and one digit; two digits at the end or a
  // trailing backquote are already too much.
  EXPECT_TRUE(IsReportPrefix("202512_0"));
  for (const char* bad : {"", "202512_", "20251_0", "202512_10", "202512-0", "2025x2_0", "202512_0`"})
    EXPECT_FALSE(IsReportPrefix(bad)) << bad;
  EXPECT_TRUE(IsAdmittedTable("lbi_2018_06"));
  EXPECT_TRUE(IsAdmittedTable("202512_1_lbi_2018_00_21"));
  for (const char* bad : {"status_pelaporan", "lbi_2018_00_14", "lbi_2018_99", "x_lbi_2018_06",
                          "202512_0_nasabah", "lbi_2018_06`", "LBI_2018_06"})
    EXPECT_FALSE(IsAdmittedTable(bad)) << bad;
  EXPECT_EQ(ReportTable("bpr_pelaporan", "202512_0", "lbi_2018_06"),
            "`bpr_pelaporan`.`202512_0_lbi_2018_06`");
  // Both parts are checked and either one throws, because the result is pasted into SQL as it
  // stands.
  EXPECT_THROW(ReportTable("bpr_pelaporan", "202512_0;", "lbi_2018_06"), Error);
  EXPECT_THROW(ReportTable("bpr_pelaporan", "202512_0", "nasabah"), Error);
}

TEST(LapbulService, PeriodsAndNames) {
  // January steps back into December of the year before; a text that is not a six-digit period is
  // returned as it came.
  EXPECT_EQ(LapbulService::getPeriodeSebelum("202401"), "202312");
  EXPECT_EQ(LapbulService::getPeriodeSebelum("202403"), "202402");
  EXPECT_EQ(LapbulService::getPeriodeSebelum("2024"), "2024");
  // A known kind wins over the name passed in, which serves only as the fallback for an unknown
  // kind such as 9.
  EXPECT_EQ(LapbulService::KindName("2", "x"), "Koreksi atas Permintaan OJK");
  EXPECT_EQ(LapbulService::KindName("9", "Pelaporan"), "Pelaporan");
  EXPECT_EQ(LapbulService::MonthName(12), "Desember");
  EXPECT_EQ(WithFailures("ok", {}), "ok");
  // The number in the text is the length of the list, and an empty list adds nothing to the
  // message.
  EXPECT_EQ(WithFailures("ok", {"a (x)", "b (y)"}), "ok; 2 tabel gagal: a (x), b (y)");
}

TEST(LapbulHandlerPieces, ResolveTable) {
  Target t{nullptr, "bpr", "bpr_pelaporan"};
  // With an empty last argument the name picks the database: a lowercase lbi_ table goes to the
  // reporting database, others to the main one. CORE or pelaporan as last argument overrides that
  // choice.
  EXPECT_EQ(LapbulHandler::resolveTable(t, "lbi_2018_06", "202401_0", ""),
            "`bpr_pelaporan`.`202401_0_lbi_2018_06`");
  EXPECT_EQ(LapbulHandler::resolveTable(t, "lbi_2018_06", "", ""), "`bpr_pelaporan`.`lbi_2018_06`");
  EXPECT_EQ(LapbulHandler::resolveTable(t, "lbi_2018_06", "", "CORE"), "`bpr`.`lbi_2018_06`");
  EXPECT_EQ(LapbulHandler::resolveTable(t, "kode_kantor", "", ""), "`bpr`.`kode_kantor`");
  EXPECT_EQ(LapbulHandler::resolveTable(t, "LBI_2018_06", "", ""), "`bpr`.`LBI_2018_06`");
  EXPECT_EQ(LapbulHandler::resolveTable(t, "202401_0_lbi_2018_06", "", "pelaporan"),
            "`bpr_pelaporan`.`202401_0_lbi_2018_06`");
  // Unlike ReportTable, this one cleans the prefix instead of refusing it: the blank and the
  // backquote drop out and 202401_0 remains.
  EXPECT_EQ(LapbulHandler::resolveTable(t, "lbi_2018_06", "2024 01`_0", ""),
            "`bpr_pelaporan`.`202401_0_lbi_2018_06`");
}

TEST(LapbulHandlerPieces, NormalizeValue) {
  using J = json::Json;
  // The column's type shapes the value. A date becomes ISO for a date column, but 20240131 for
  // varchar(10) and 202401 for char(6); an empty or unreadable one becomes NULL. Empty or null
  // amounts become 0. Text is cut by characters, not bytes, so varchar(3) keeps three é, which are
  // six bytes. Numbers and booleans pass through unchanged.
  struct Case {
    const char* col;
    J in;
    const char* type;
    J out;
  } cases[] = {
      {"tgl_mulai", "31/01/2024", "date", "2024-01-31"},
      {"tgl_mulai", "2024-01-31", "varchar(10)", "20240131"},
      {"tgl_mulai", "2024-01-31", "char(6)", "202401"},
      {"tgl_mulai", "", "date", nullptr},
      {"tgl_mulai", "x", "date", nullptr},
      {"jumlah", "", "decimal(20,2)", 0},
      {"jumlah", nullptr, "int(11)", 0},
      {"nama", "", "varchar(100)", ""},
      {"nama", "abcdefghij", "varchar(5)", "abcde"},
      {"nama", "ééééééé", "varchar(3)", "ééé"},
      {"jumlah", 1500.5, "decimal(20,2)", 1500.5},
      {"flag", true, "varchar(3)", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LapbulHandler::normalizeValue(c.col, c.in, c.type), c.out) << c.col << " " << c.in;
}

TEST(LapbulHandlerPieces, ParseId) {
  using J = json::Json;
  // A JSON number loses its fraction, so 7.9 is 7, and text may carry blanks or a plus sign.
  const J yes[] = {7, 7.9, "7", " 7 ", "+7"};
  for (const auto& v : yes) EXPECT_EQ(LapbulHandler::parseId(&v), std::optional<int64_t>(7)) << v;
  // The text 7.0 is refused although the number 7.9 is accepted, zero and negatives are not ids,
  // and true is not read as 1.
  const J no[] = {"", nullptr, 0, -1, "7.0", "abc", true, "<nil>", J::array()};
  for (const auto& v : no) EXPECT_FALSE(LapbulHandler::parseId(&v).has_value()) << v;
  // A null pointer stands for a field that was not sent.
  EXPECT_FALSE(LapbulHandler::parseId(nullptr).has_value());
}

TEST(LapbulHandlerPieces, ColumnMetadata) {
  auto pos = LapbulHandler::getFormColumnMetadata(nullptr, "lbi_2018_01", "", {});
  // The count has to stop the test, because the next line indexes into the list.
  ASSERT_EQ(pos.size(), 9u);
  EXPECT_EQ(pos[6]["label"], "SALDO NOMINATIF");
  auto item = LapbulHandler::getFormColumnMetadata(nullptr, "lbi_2018_14_1", "", {});
  EXPECT_EQ(item[3]["name"], "uraian");
  auto loans = LapbulHandler::getFormColumnMetadata(nullptr, "lbi_2018_06", "", {});
  ASSERT_GT(loans.size(), 3u);
  EXPECT_EQ(loans[0]["name"], "id");
  // Stays false when nama_nasabah is missing altogether, so the check covers both its presence and
  // its place right after nomor_cif.
  bool after = false;
  for (size_t i = 1; i < loans.size(); ++i)
    if (loans[i]["name"] == "nama_nasabah") after = loans[i - 1]["name"] == "nomor_cif";
  EXPECT_TRUE(after);
  // For an unknown table the column names passed in are used, with labels in capitals and blanks
  // for underscores.
  auto fallback = LapbulHandler::getFormColumnMetadata(nullptr, "zz", "", {"flag_detail", "a_b"});
  ASSERT_EQ(fallback.size(), 2u);
  EXPECT_EQ(fallback[0]["label"], "FLAG DETAIL");
  EXPECT_EQ(fallback[1]["label"], "A B");
}

// Case is ignored but the whole name must match: lbi_2018_00_14x is refused although it starts
// with an admitted table's name.
TEST(LapbulHandlerPieces, AdmitForm) {
  EXPECT_EQ(LapbulHandler::AdmitForm("Form0600")->TableName, "lbi_2018_06");
  EXPECT_EQ(LapbulHandler::AdmitForm("form0014")->TableName, "lbi_2018_00_14");
  EXPECT_EQ(LapbulHandler::AdmitForm("LBI_2018_11")->TableName, "lbi_2018_11");
  EXPECT_TRUE(LapbulHandler::AdmitForm("202512_0_lbi_2018_11").has_value());
  for (const char* bad : {"nasabah", "status_pelaporan", "lbi_2018_99", "lbi_2018_00_14x", ""})
    EXPECT_FALSE(LapbulHandler::AdmitForm(bad).has_value()) << bad;
}

}  // namespace
}  // namespace rovalt::lapbul
