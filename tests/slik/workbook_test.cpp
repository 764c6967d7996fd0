// The review workbook out and back: sheets, headers, NULLs kept, refused rows undo everything.

#include <gtest/gtest.h>

#include <xlsxwriter.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

#include "../excel/crafted_workbook.h"
#include "pkg/utils/file_util.h"
#include "pkg/utils/xlsx_reader.h"
#include "slik_fixture.h"

namespace rovalt::testing {
namespace {

using H = slik::SlikHandler;

// Keyed by entry name, so two exports compare equal whatever order the archive lists its entries
// in. The status check is an EXPECT because ASSERT needs a void function, so a refused export is
// recorded and its body still goes to the zip reader.
std::map<std::string, std::string> TxtFiles(SlikBank& bank) {
  auto r = bank.Call(&H::GenerateTxtFolder, R"({"periode":"202511","prefixTable":"202511_0"})");
  EXPECT_EQ(r.status, 200) << r.body;
  std::map<std::string, std::string> out;
  auto zip = utils::ZipReader::FromBytes(r.body);
  for (size_t i = 0; i < zip.entries().size(); ++i) out[zip.entries()[i].name] = zip.Read(i);
  return out;
}

// A workbook written with the writing library: sheet name → rows of cell texts.
std::string MakeWorkbook(const std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>>& sheets) {
  TempDir dir;
  const std::string path = dir.str() + "/in.xlsx";
  lxw_workbook* wb = workbook_new(path.c_str());
  for (const auto& [name, rows] : sheets) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, name.c_str());
    // Rows may differ in length. A row shorter than the header simply has no cells for the last
    // columns, which the import test uses to get a NULL.
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows[r].size(); ++c)
        worksheet_write_string(ws, r, c, rows[r][c].c_str(), nullptr);
  }
  // Closing is what writes the file and frees the workbook, so the bytes can only be read back
  // after it.
  workbook_close(wb);
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

SlikBank::Reply Import(SlikBank& bank, const std::string& bytes, const std::string& prefix) {
  json::Json body = {{"file_base64", ""}, {"filename", "x.xlsx"}, {"prefixTable", prefix}};
  // Base64 by hand: the reader accepts the raw bytes as the content too, but not with NULs
  // inside a JSON text, so encode.
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string b64;
  size_t i = 0;
  // Three bytes become 24 bits and then four 6-bit digits: "Man" is 0x4D616E, giving 19, 22, 5, 46
  // and so "TWFu". The uint8_t casts keep bytes from 0x80 up from being sign-extended into their
  // neighbours' bits. Comparing i + 2 with the size, not i with size - 2, avoids unsigned
  // wrap-around on inputs under two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    for (int k = 18; k >= 0; k -= 6) b64.push_back(kAlphabet[(v >> k) & 63]);
  }
  // One or two bytes are left over. One gives two digits and "==", so "M" becomes "TQ=="; two give
  // three digits and a single "=".
  if (i < bytes.size()) {
    uint32_t v = uint8_t(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= uint8_t(bytes[i + 1]) << 8;
    b64.push_back(kAlphabet[(v >> 18) & 63]);
    b64.push_back(kAlphabet[(v >> 12) & 63]);
    b64.push_back(i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=');
    b64.push_back('=');
  }
  body["file_base64"] = b64;
  http::Request q;
  q.method = "POST";
  q.headers.Set("Content-Type", "application/json");
  q.body = body.dump();
  http::Response s;
  bank.handler().ImportExcelFolder(q, s);
  SlikBank::Reply r;
  r.status = s.status();
  r.body = s.body();
  r.json = json::Json::parse(r.body);
  return r;
}

class SlikWorkbook : public ::testing::Test {
 protected:
  // The rows cover what a round trip could blur: NULL beside 0 and beside an empty text, a decimal
  // amount, leading zeros, and line breaks and a tab inside a text. A failed ASSERT here keeps the
  // test body from running.
  void SetUp() override {
    bank.sysparam.values["LBI_SANDI_BANK"] = "600123";
    auto r = bank.Call(&H::CreateLaporan, R"({"tahun":2025,"bulan":11})");
    ASSERT_EQ(r.json["responseCode"], "00") << r.body;
    bank.Exec("INSERT INTO " + bank.Q("202511_0_slik_f01") +
              " (status_kirim, no_rekening, suku_bunga, plafon, tanggal_mulai, keterangan) VALUES"
              " (1,'0001',NULL,1500000.75,'2025-11-03','a\\r\\nb\\tc'),(NULL,'0002',8.5,NULL,NULL,NULL),"
              " (0,'0003',0,0,'2025-01-31','')");
    bank.Exec("INSERT INTO " + bank.Q("202511_0_slik_d01") +
              " (status_kirim, cif, tanggal_lahir, nama_lengkap) VALUES (1,'C1','1980-02-29','Ani')");
  }
  SlikBank bank;
};

// Every value of the month's tables, row by row. An empty cell is read back as an empty text,
// so a NULL shows as "" here; the numbers' NULLs are checked on their own below.
std::string Values(SlikBank& bank) {
  std::string out;
  // The escaped underscores match literally; a bare one in LIKE stands for any single character.
  // Sorting by table name, and by id below, makes two dumps comparable as plain strings.
  for (const auto& t : bank.Query("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                                  bank.Reporting() + "' AND TABLE_NAME LIKE '202511\\_0\\_%' ORDER BY TABLE_NAME")
                           .rows) {
    // SELECT * takes in the id as well, so equal dumps mean the rows also carry the same ids as
    // before.
    auto rs = bank.Query("SELECT * FROM " + bank.Q(*t[0]) + " ORDER BY id");
    for (const auto& row : rs.rows) {
      out += *t[0];
      for (size_t i = 0; i < row.size(); ++i) out += "|" + rs.columns[i].name + "=" + row[i].value_or("");
      out += "\n";
    }
  }
  return out;
}

// Both snapshots are taken before the export, and the exported bytes themselves are imported
// again, so a difference at the end comes from the round trip.
TEST_F(SlikWorkbook, ExportsNineSheetsAndReadsBackUnchanged) {
  const auto before = TxtFiles(bank);
  const std::string values = Values(bank);
  auto r = bank.Call(&H::GenerateExcelFolder, R"({"periode":"202511","prefixTable":"202511_0"})");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.content_type, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  // rfind with position 0 is a starts-with test; what follows the period in the file name is left
  // unchecked.
  EXPECT_EQ(r.disposition.rfind("attachment; filename=\"slik_202511_", 0), 0u) << r.disposition;
  auto bad = bank.Call(&H::GenerateExcelFolder, R"({"periode":"2025ab","prefixTable":"202511_0"})");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.json["responseMessage"], "periode tidak valid: 2025ab");
  // A period with a day is accepted, and only its first six digits reach the file name.
  auto longer = bank.Call(&H::GenerateExcelFolder, R"({"periode":"20251130","prefixTable":"202511_0"})");
  EXPECT_EQ(longer.disposition.rfind("attachment; filename=\"slik_202511_", 0), 0u);

  utils::XlsxReader reader(r.body);
  // The order counts too: the sheet read by index 0 below and the entries of responseData rely on
  // SLIK_F01 coming first.
  const std::vector<std::string> want = {"SLIK_F01", "SLIK_F02", "SLIK_F06", "SLIK_D01", "SLIK_D02",
                                         "SLIK_P01", "SLIK_M01", "SLIK_K01", "SLIK_A01"};
  EXPECT_EQ(reader.SheetNames(), want);
  std::vector<std::vector<std::string>> f01;
  reader.ReadRows(0, [&](uint32_t, const std::vector<std::string>& cells) {
    f01.push_back(cells);
    return true;
  });
  ASSERT_EQ(f01.size(), 4u);
  // Gives the column's index in the header row, or the row's size when the header is missing,
  // which is why the result is checked before it is used as an index.
  auto col = [&](const std::string& header) {
    return size_t(std::find(f01[0].begin(), f01[0].end(), header) - f01[0].begin());
  };
  ASSERT_LT(col("NO REKENING"), f01[0].size());
  EXPECT_EQ(f01[1][col("NO REKENING")], "0001");
  EXPECT_EQ(f01[1][col("PLAFON")], "1500000.75");
  EXPECT_EQ(f01[2][col("PLAFON")], "");  // NULL stays empty, not 0

  // Imported unchanged: every table and every upload file as before.
  auto imp = Import(bank, r.body, "202511_0");
  ASSERT_EQ(imp.json["responseCode"], "00") << imp.body;
  // responseData has an entry per sheet in workbook order: the three F01 rows first, then F02,
  // which holds a header but no rows and is reported as skipped.
  EXPECT_EQ(imp.json["responseData"][0]["rows"], 3);
  EXPECT_EQ(imp.json["responseData"][1]["skipped"], "tidak ada baris data");
  EXPECT_EQ(before, TxtFiles(bank));
  EXPECT_EQ(Values(bank), values);
  EXPECT_EQ(bank.Scalar("SELECT keterangan FROM " + bank.Q("202511_0_slik_f01") + " WHERE no_rekening = '0001'"),
            "a\r\nb\tc");
  // Values() shows NULL and an empty text alike, so the NULL is made visible by the query itself.
  EXPECT_EQ(bank.Scalar("SELECT IFNULL(suku_bunga,'NULL') FROM " + bank.Q("202511_0_slik_f01") +
                        " WHERE no_rekening = '0001'"),
            "NULL");
}

TEST_F(SlikWorkbook, ImportReplacesNamedColumnsAndUndoesRefusedRows) {
  // A refused date undoes the whole workbook, also the sheets before it.
  const std::string bad = MakeWorkbook({
      {"slik_f01", {{"no_rekening"}, {"X1"}}},
      {"SLIK_D01", {{"cif", "tanggal_lahir"}, {"C9", "2000-01-01"}, {"C10", "abc"}}},
  });
  // The F01 sheet is valid and comes first, so its work must be undone when D01 fails. Row numbers
  // in the message count the header as 1, which puts C10 on "baris 3".
  auto r = Import(bank, bad, "202511_0");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.json["responseCode"], "99");
  // In the user's words, with the field, never the server's own text.
  EXPECT_EQ(r.json["responseMessage"],
            "Gagal import excel: sheet SLIK_D01 baris 3: Tanggal Lahir: tanggal tidak valid (abc)")
      << r.body;
  // X1 added to the table would give 4 and X1 in place of the old rows would give 1, so 3 shows
  // that neither remained.
  EXPECT_EQ(bank.Scalar("SELECT COUNT(*) FROM " + bank.Q("202511_0_slik_f01")), "3");
  EXPECT_EQ(bank.Scalar("SELECT cif FROM " + bank.Q("202511_0_slik_d01")), "C1");
  r = Import(bank, MakeWorkbook({{"slik_f01", {{"no_rekening", "plafon"}, {"X2", "seratus"}}}}), "202511_0");
  EXPECT_EQ(r.json["responseMessage"],
            "Gagal import excel: sheet slik_f01 baris 2: Plafon: bukan angka (seratus)")
      << r.body;
  EXPECT_EQ(bank.Scalar("SELECT COUNT(*) FROM " + bank.Q("202511_0_slik_f01")), "3");

  // Headers match by column name, by label and with blanks around them. A sheet that belongs to no
  // table is skipped and does not fail the import.
  const std::string good = MakeWorkbook({
      {"Notes", {{"anything"}, {"x"}}},
      {"slik_d01", {{" cif ", "Nama Lengkap", "tanggal_lahir"}, {"C1", "Ani"}, {"C2", "", "1991-01-01"}, {"C3", "Cici", "1990-05-06"}}},
  });
  r = Import(bank, good, "202511_0");
  ASSERT_EQ(r.json["responseCode"], "00") << r.body;
  EXPECT_EQ(r.json["responseMessage"], "Import excel selesai");
  EXPECT_EQ(r.json["responseData"][0]["sheet"], "Notes");
  EXPECT_EQ(r.json["responseData"][0]["skipped"], "bukan sheet tabel segmen");
  EXPECT_EQ(r.json["responseData"][1]["rows"], 3);
  EXPECT_TRUE(r.json["responseData"][1]["skipped"].is_null());
  // C1 had a birth date before; its new row ends ahead of that column, so the date is now NULL. C2
  // has an empty name followed by a filled cell, and that is stored as an empty text, not NULL.
  EXPECT_EQ(bank.Scalar("SELECT GROUP_CONCAT(CONCAT(cif,'/',IFNULL(nama_lengkap,'NULL'),'/',"
                        "IFNULL(tanggal_lahir,'NULL')) ORDER BY cif) FROM " +
                        bank.Q("202511_0_slik_d01")),
            "C1/Ani/NULL,C2//1991-01-01,C3/Cici/1990-05-06");

  // Not a workbook, no file, no prefix.
  r = Import(bank, "not a zip", "202511_0");
  EXPECT_EQ(r.json["responseMessage"].get<std::string>().rfind("Gagal membaca excel: ", 0), 0u);
  // An empty prefix does not fail the request: the code is still "00", but the segment sheet is
  // skipped with the reason.
  r = Import(bank, good, "");
  EXPECT_EQ(r.json["responseCode"], "00");
  EXPECT_EQ(r.json["responseData"][1]["skipped"], "prefix laporan tidak valid");
  // Built by hand because Import() always sends a file field, and this request has no body at all.
  http::Request q;
  q.method = "POST";
  http::Response s;
  bank.handler().ImportExcelFolder(q, s);
  EXPECT_EQ(json::Json::parse(s.body())["responseMessage"].get<std::string>().rfind(
                "File tidak ditemukan: ", 0),
            0u);
}

// A workbook past a bound of the reader stops the import with 400 and leaves every table as it
// was, also the sheets read before it; the hostile ones within seconds and little memory, and
// failed imports leave no memory behind.
TEST_F(SlikWorkbook, WorkbookPastABoundIsRefusedWithNothingWritten) {
  // A short fingerprint of both tables: row count and summed checksums of the account numbers,
  // then the list of cif. The sum does not depend on row order.
  const auto state = [&] {
    return bank.Scalar("SELECT CONCAT(COUNT(*), '/', SUM(CRC32(no_rekening))) FROM " + bank.Q("202511_0_slik_f01")) +
           bank.Scalar("SELECT GROUP_CONCAT(cif) FROM " + bank.Q("202511_0_slik_d01"));
  };
  const std::string before = state();
  // Valid rows for the sheet read first; if they stayed after a later refusal, the fingerprint
  // would change.
  const std::string f01 = TextRow(1, {"no_rekening"}) + TextRow(2, {"X1"});
  struct Case {
    std::string what, bytes;
  };
  // The two text cases are 32,768 characters long, one past the bound. The 4 GiB case alters only
  // the declared size; its content stays small.
  const std::vector<Case> cases = {
      {"a cell past 32,767 characters after a good sheet",
       ZipParts(Sheets({{"SLIK_F01", f01},
                        {"SLIK_D01", TextRow(1, {"cif"}) + TextRow(2, {std::string(32768, 'c')})}}))},
      {"a shared string past 32,767 characters",
       ZipParts(Sheets({{"SLIK_F01", f01}}, "<si><t>" + std::string(32768, 's') + "</t></si>"))},
      {"a gigabyte cell", HugeCellWorkbook("SLIK_F01", uint64_t{1} << 30)},
      {"workbook.xml declared as 4 GiB",
       DeclareSize(ZipParts(Sheets({{"SLIK_F01", f01}})), "xl/workbook.xml", 0xFFFFFF00u)},
      {"40,000 sheets", ManySheetsWorkbook(40000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The order matters: take the resident size, reset the peak, then import. Without the reset,
    // VmHWM would still hold the peak of an earlier case.
    const int64_t rss = StatusKb("VmRSS:");
    ResetPeak();
    const auto start = std::chrono::steady_clock::now();
    auto r = Import(bank, c.bytes, "202511_0");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Both figures are in kB, so the limit is 256 MiB, well under what holding the gigabyte cell
    // in full would take.
    EXPECT_LT(StatusKb("VmHWM:") - rss, 256 * 1024) << "kB above the resident size before";
    // Passing a bound answers 400, unlike a refused cell value, which answers 200 with code "99".
    EXPECT_EQ(r.status, 400) << r.body;
    EXPECT_EQ(r.json["responseCode"], "99");
    EXPECT_EQ(r.json["responseMessage"].get<std::string>().rfind("Berkas Excel melebihi batas ukuran: ", 0), 0u)
        << r.body;
    EXPECT_EQ(state(), before);
  }

  // 1,000 imports that fail inside a sheet's stream.
  const std::string failing = ZipParts(Sheets({{"SLIK_F01", f01 + "<row r=\"x\"/>"}}));
  auto fail_many = [&](int n) {
    for (int i = 0; i < n; ++i) ASSERT_EQ(Import(bank, failing, "202511_0").json["responseCode"], "99");
  };
  // A warm-up, so that one-time allocations and the allocator's own caches are already in the
  // baseline taken next.
  fail_many(50);
  const int64_t rss = StatusKb("VmRSS:");
  fail_many(1000);
  // 16 MiB over 1,000 imports allows about 16 kB each, so even a small buffer lost on each failure
  // would show.
  EXPECT_LT(StatusKb("VmRSS:") - rss, 16 * 1024) << "kB more resident after 1,000 failed imports";
  EXPECT_EQ(state(), before);
}

}  // namespace
}  // namespace rovalt::testing
