// Regulator text files read back: the file reader as a table of cases, then, on a filled demo
// month, the round trip through POST /api/lapbul/import-txt-folder (byte-identical package,
// nothing duplicated by a second import) and the uploads that must change nothing.
#include <gtest/gtest.h>

#include "../admin/auth_fixture.h"
#include "../common/log_capture.h"
#include "import_fixture.h"
#include "modules/lapbul/lapbul_txt_import.h"
#include "pkg/tablemap/table_map.h"

namespace rovalt::testing {
namespace {

TEST(LapbulTxtReader, HeaderLinesAndFileNameRules) {
  struct Case {
    const char* name;
    std::string content;
    bool kept;
    const char* code;
    const char* periode;
    const char* jenis;
    const char* surat;
    const char* bank;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      // The last header counts; CR LF, blanks and other lines are passed over; D| lines count.
      {"a.txt",
       "H01|010201|111111|2024-01-31|LBBPRK|0100|1|X\r\n\r\n  D01|001|1000000000|5  \r\nZ|x\r\n"
       "H01|010201|600123|2024-02-29|LBBPRK|0600|2|S-9\r\nD|002|x\n",
       true, "0600", "202402", "2", "S-9", "600123", {"D01|001|1000000000|5", "D|002|x"}},
      // No header: code, date and bank from the file name, in any letter case.
      {"dir/lbbprk-0601-K-M-20240229-600123-01.txt", "D01|a|b", true, "0601", "202402", "", "",
       "600123", {"D01|a|b"}},
      // A header of six fields is no header; a seven-digit date is no file name.
      {"LBBPRK-0601-K-M-2024022-600123-01.txt", "H01|010201|600123|2024-02-29|LBBPRK|0600\r\nD01|a",
       false, "", "", "", "", "", {}},
      // A header of seven fields has no letter number; the date may be written without "-".
      {"x.txt", "H01|010201|600123|20240229|LBBPRK|01|0", true, "01", "202402", "0", "", "600123", {}},
      // A file name fills what the header leaves empty.
      {"LBBPRK-0100-R-M-20251231-600123-01.txt", "H01|010201||||||\r\n", true, "0100", "202512", "",
       "", "600123", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = lapbul::parseTxtStream(c.name, c.content);
    ASSERT_EQ(f.has_value(), c.kept);
    if (!f) continue;
    EXPECT_EQ(f->KodeForm, c.code);
    EXPECT_EQ(f->Periode, c.periode);
    EXPECT_EQ(f->JenisLaporan, c.jenis);
    EXPECT_EQ(f->NoSurat, c.surat);
    EXPECT_EQ(f->SandiBank, c.bank);
    EXPECT_EQ(f->Lines, c.lines);
  }
}

TEST(LapbulTxtReader, AnOverlongLineEndsTheFile) {
  lapbul::TxtFileReader reader("LBBPRK-0100-R-M-20251231-600123-01.txt");
  EXPECT_TRUE(reader.Feed("D01|001|1|2\r\nD01|00"));
  EXPECT_FALSE(reader.Feed(std::string(lapbul::TxtFileReader::kMaxLine, 'x')));
  EXPECT_FALSE(reader.Feed("\r\nD01|001|3|4\r\n"));
  auto f = reader.Finish();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Lines, std::vector<std::string>{"D01|001|1|2"});
}

class LapbulTxtImport : public LapbulImportDemo {
 protected:
  static bool Has(const std::vector<std::string>& v, const std::string& part) {
    for (const auto& s : v)
      if (s.find(part) != std::string::npos) return true;
    return false;
  }
  static std::vector<std::string> Messages(const LReply& r) {
    std::vector<std::string> out;
    if (r.body.is_object() && r.body.contains("data"))
      for (const auto& m : r.body["data"]["messages"]) out.push_back(m.get<std::string>());
    return out;
  }
  static std::string Name(const std::string& code) {
    return "LBBPRK-" + code + "-R-M-20251231-600123-01.txt";
  }
};

TEST_F(LapbulTxtImport, RoundTripIsByteIdenticalAndASecondImportAddsNothing) {
  const auto first = ExportPackage();
  const std::string zip = last_zip_;
  size_t texts = 0;
  for (const auto& [name, body] : first) texts += name.ends_with(".txt");
  ASSERT_EQ(texts, 41u);
  // Not a package of empty files: the month's rows went out.
  ASSERT_GT(std::count(first.at(Name("0600")).begin(), first.at(Name("0600")).end(), '\n'), 1);
  const auto before = RowCounts("202512_0");
  service_->DeleteLaporan(report_id_);
  ASSERT_EQ(Tables("202512_0"), 0);

  const std::string summary =
      "Berhasil mengimpor 41 form dari 41 file TXT ke dalam 1 periode pelaporan Lapbul (202512)";
  auto r = Upload("/api/lapbul/import-txt-folder", {{"files", "LAPBUL_202512.zip", zip}});
  ASSERT_EQ(r.code(), "00") << r.raw;
  EXPECT_EQ(r.message(), summary);
  EXPECT_EQ(r.body["data"]["prefixTables"], json::Json::array({"202512_0"}));
  EXPECT_EQ(r.body["data"]["periodes"], json::Json::array({"202512"}));
  EXPECT_EQ(r.body["data"]["totalFiles"], 41);
  EXPECT_EQ(r.body["data"]["forms"].size(), 41u);
  EXPECT_EQ(Status("202512_0"), "Selesai/Import TXT VOZAV");

  const auto second = ExportPackage();
  for (const auto& [name, body] : first) {
    if (!name.ends_with(".txt")) continue;
    ASSERT_TRUE(second.count(name)) << name;
    EXPECT_EQ(second.at(name), body) << name;
  }
  // The position forms' rows were added once, the others replaced: a second import leaves
  // every count as it was.
  const auto once = RowCounts("202512_0");
  for (const char* t : {"lbi_2018_01", "lbi_2018_06", "lbi_2018_00_2"}) EXPECT_GT(once.at(t), 0) << t;
  // The second time in the desktop window's JSON form.
  auto again = UploadJson("/api/lapbul/import-txt-folder", "LAPBUL_202512.zip", zip);
  ASSERT_EQ(again.code(), "00") << again.raw;
  EXPECT_EQ(again.message(), summary);
  EXPECT_EQ(RowCounts("202512_0"), once);
  // Text forms carry what the package carried: as many rows as the month had where every row is
  // written.
  for (const char* t : {"lbi_2018_06", "lbi_2018_11", "lbi_2018_00_2"}) EXPECT_EQ(once.at(t), before.at(t)) << t;
}

TEST_F(LapbulTxtImport, NothingIsLost) {
  LogCapture log;
  auto files = ExportPackage();
  // A Form 06 line with "x" as its start date: the file's table stays as it was, the file is
  // named, and the report is not marked done.
  const auto& cols = tablemap::LapbulTableRegistry().at("lbi_2018_06").Columns;
  size_t at = 0;
  while (at < cols.size() && cols[at].Name != "tanggal_mulai") ++at;
  ASSERT_LT(at, cols.size());
  std::string f06 = files.at(Name("0600"));
  const size_t line = f06.find("\r\nD01|") + 2;
  size_t field = line;
  for (size_t i = 0; i < at; ++i) field = f06.find('|', field) + 1;
  f06.replace(field, f06.find('|', field) - field, "x");
  const std::string content06 = Content("lbi_2018_06");
  auto r = Upload("/api/lapbul/import-txt-folder", {{"files", Name("0600"), f06}});
  ASSERT_EQ(r.code(), "00") << r.raw;
  const auto msgs = Messages(r);
  EXPECT_TRUE(Has(msgs, "Gagal import " + Name("0600") + " ke 202512_0_lbi_2018_06: baris 1: kolom tanggal_mulai bukan tanggal: x"))
      << r.message();
  EXPECT_TRUE(Has(msgs, "Periode 202512 tidak ditandai Selesai: 1 file gagal")) << r.message();
  EXPECT_EQ(msgs.back(), "Berhasil mengimpor 0 form dari 1 file TXT ke dalam 1 periode pelaporan Lapbul (202512)");
  EXPECT_EQ(Content("lbi_2018_06"), content06);
  EXPECT_EQ(Status("202512_0"), "Draft/Administrator");

  // A text longer than its column on the second line: named by its line and column in words,
  // never the server's own text, and the table stays as it was.
  {
    const std::string text_col = "kualitas";
    size_t k = 0;
    while (k < cols.size() && cols[k].Name != text_col) ++k;
    ASSERT_LT(k, cols.size());
    const std::string width = Scalar("SELECT CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS WHERE "
                                     "TABLE_SCHEMA = '" + rep_ + "' AND TABLE_NAME = '202512_0_lbi_2018_06' "
                                     "AND COLUMN_NAME = '" + text_col + "'");
    std::string long06 = files.at(Name("0600"));
    const size_t second = long06.find("\r\nD01|", long06.find("\r\nD01|") + 2) + 2;
    size_t at2 = second;
    for (size_t i = 0; i < k; ++i) at2 = long06.find('|', at2) + 1;
    long06.replace(at2, long06.find('|', at2) - at2, std::string(300, 'K'));
    r = Upload("/api/lapbul/import-txt-folder", {{"files", Name("0600"), long06}});
    EXPECT_EQ(Messages(r).front(), "Gagal import " + Name("0600") + " ke 202512_0_lbi_2018_06: baris 2: kolom " +
                                       text_col + ": paling banyak " + width + " karakter (diisi 300)")
        << r.raw;
    EXPECT_EQ(Content("lbi_2018_06"), content06);
  }

  // A position form's file is one transaction too: a bad amount on its last line takes back the
  // change its first line made.
  std::string f01 = files.at(Name("0100"));
  const size_t l1 = f01.find("\r\nD01|") + 2;
  const size_t amount = f01.rfind('|', f01.find("\r\n", l1)) + 1;
  f01.replace(amount, f01.find("\r\n", l1) - amount, "123456789");
  f01 += "D01|001|1000000000|abc\r\n";
  const std::string content01 = Content("lbi_2018_01");
  r = Upload("/api/lapbul/import-txt-folder", {{"files", Name("0100"), f01}});
  const size_t lines01 = std::count(f01.begin(), f01.end(), '\n') - 1;
  EXPECT_EQ(Messages(r).front(), "Gagal import " + Name("0100") + " ke 202512_0_lbi_2018_01: baris " +
                                     std::to_string(lines01) + ": jumlah bukan angka: abc");
  EXPECT_EQ(Content("lbi_2018_01"), content01);

  // A file of another bank is left out and named.
  std::string f11 = files.at(Name("1100"));
  f11.replace(f11.find("600123"), 6, "600999");
  pool_->Exec("DELETE FROM " + F("lbi_2018_11"));
  r = Upload("/api/lapbul/import-txt-folder", {{"files", "b.txt", f11}});
  ASSERT_EQ(r.code(), "00") << r.raw;
  EXPECT_EQ(Messages(r).front(), "Sandi bank 600999 pada b.txt berbeda dengan LBI_SANDI_BANK 600123, file dilewati");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F("lbi_2018_11")), 0);
  EXPECT_FALSE(log.Starting("⚠️ [LAPBUL Import TXT] Sandi bank 600999 pada b.txt berbeda dengan LBI_SANDI_BANK 600123, file dilewati").empty());

  // Nothing readable at all: a PDF alone, or an archive holding only one.
  for (const auto& part : std::vector<UploadPart>{{"files", "a.pdf", "%PDF-1"},
                                                  {"files", "p.zip", StoredZip({{"a.pdf", "%PDF"}})}}) {
    r = Upload("/api/lapbul/import-txt-folder", {part});
    EXPECT_EQ(r.code(), "99") << part.filename;
    EXPECT_EQ(r.message(), "Gagal import file TXT Lapbul: tidak ditemukan file TXT kirim Lapbul yang valid dalam unggahan");
  }
  r = Upload("/api/lapbul/import-txt-folder", {{"periode", "", "202512"}});
  EXPECT_EQ(r.message(), "Tidak ada file TXT atau ZIP yang diunggah");

  // An archive naming an entry outside its folder is refused whole; the other upload goes in.
  const std::string content00 = Content("lbi_2018_00_1");
  pool_->Exec("DELETE FROM " + F("lbi_2018_00_2"));
  r = Upload("/api/lapbul/import-txt-folder",
             {{"files", "bad.zip", StoredZip({{Name("0001"), "H01|010201|600123|2025-12-31|LBBPRK|0001|0|\r\n"},
                                              {"../a.txt", "x"}})},
              {"more", Name("0002"), files.at(Name("0002"))}});
  ASSERT_EQ(r.code(), "00") << r.raw;
  EXPECT_EQ(Messages(r).front(), "Gagal membaca zip bad.zip: nama entri zip tidak aman: ../a.txt");
  EXPECT_EQ(r.body["data"]["forms"], json::Json::array({"0002"}));
  EXPECT_GT(Count("SELECT COUNT(*) FROM " + F("lbi_2018_00_2")), 0);
  EXPECT_EQ(Content("lbi_2018_00_1"), content00);
  bool logged = false;
  for (const auto& l : log.Lines()) logged |= l.find("nama entri zip tidak aman: ../a.txt") != std::string::npos;
  EXPECT_TRUE(logged);

  // Files of another kind never land in this kind's report: a correction of the regulator
  // without a letter number cannot be made, so its period is skipped.
  std::string k2 = files.at(Name("0100"));
  k2.replace(k2.find("|0100|0|"), 8, "|0100|2|");
  const size_t letter = k2.find("|0100|2|") + 8;
  k2.erase(letter, k2.find("\r\n") - letter);
  r = Upload("/api/lapbul/import-txt-folder", {{"files", "k2.txt", k2}});
  ASSERT_EQ(r.code(), "00") << r.raw;
  EXPECT_EQ(Messages(r).front(), "Gagal menemukan atau membuat laporan Lapbul periode 202512");
  EXPECT_EQ(Content("lbi_2018_01"), content01);
  EXPECT_EQ(Tables("202512_2"), 0);
}

class LapbulImportRoot : public AuthBank {
 protected:
  // The operator works on the monthly report.
  std::vector<std::string> OperatorMenus() const override { return kLapbulMenus; }
};

TEST_F(LapbulImportRoot, ImportRoutesNeedASession) {
  for (const char* path : {"/api/lapbul/import-txt-folder", "/api/lapbul/import-excel-folder"}) {
    Reply r = Call("POST", path, R"({"filename":"a.txt","content":"H01|"})");
    EXPECT_EQ(r.status, 401) << path << " " << r.body.dump();
  }
  // Mounted by the composition root: a signed-in upload reaches the import.
  const std::string token = Login("OPERATOR", kOperatorDigest);
  Reply r = Call("POST", "/api/lapbul/import-txt-folder", R"({"filename":"a.pdf","content":"%PDF"})", token);
  EXPECT_EQ(r.status, 200) << r.body.dump();
  EXPECT_EQ(r.body.value("responseMessage", ""),
            "Gagal import file TXT Lapbul: tidak ditemukan file TXT kirim Lapbul yang valid dalam unggahan");
  r = Call("POST", "/api/lapbul/import-excel-folder?prefixTable=202512_0", R"({"filename":"a.xlsx","content":"x"})", token);
  EXPECT_EQ(r.body.value("responseMessage", "").rfind("Gagal membaca excel: ", 0), 0u) << r.body.dump();
}

}  // namespace
}  // namespace rovalt::testing
