// POST /api/lapbul/import-excel-folder refuses a workbook that holds none of the module's sheets,
// and one past a bound of the reader, with 400 and nothing written; the same sheet alone is
// imported, so the refusal is what kept its rows out.
#include <gtest/gtest.h>

#include "../excel/crafted_workbook.h"
#include "import_fixture.h"
#include "pkg/utils/xlsx_reader.h"

namespace rovalt::testing {
namespace {

class LapbulWorkbookBoundsTest : public LapbulImportDemo {};

TEST_F(LapbulWorkbookBoundsTest, RefusedWorkbooksWriteNothing) {
  CreateReport("2025", "12", "2");
  const std::string target = "/api/lapbul/import-excel-folder?prefixTable=202512_2";
  // Form 06's rows as the review workbook holds them, in a sheet of their own.
  auto book = Call("POST", "/api/lapbul/generate-excel-folder?periode=202512&prefixTable=202512_0");
  ASSERT_EQ(book.status, 200);
  utils::XlsxReader reader(book.raw);
  std::string form06;
  for (size_t i = 0; i < reader.SheetNames().size(); ++i) {
    if (reader.SheetNames()[i] != "lbi_2018_06") continue;
    reader.ReadRows(i, [&](uint32_t n, const std::vector<std::string>& cells) {
      form06 += TextRow(n, cells);
      return true;
    });
  }
  ASSERT_FALSE(form06.empty());
  const std::string empty = Content("lbi_2018_06", "202512_2");
  ASSERT_EQ(empty.rfind("0/", 0), 0u);

  struct Case {
    std::string what, bytes, message;  // the message, or its start
  };
  const std::string too_large = "Berkas Excel melebihi batas ukuran: ";
  const std::vector<Case> cases = {
      {"no sheet of the module", ZipParts(Sheets({{"Catatan", TextRow(1, {"a"})}, {"lbi_9999", ""}})),
       "Tidak ada sheet yang dikenali"},
      {"no sheet at all", ZipParts(Sheets({})), "Tidak ada sheet yang dikenali"},
      {"a cell past 32,767 characters after Form 06",
       ZipParts(Sheets({{"lbi_2018_06", form06},
                        {"lbi_2018_07", TextRow(1, {"sandi_pos"}) + TextRow(2, {std::string(32768, '7')})}})),
       too_large + "sheet lbi_2018_07: baris 2: isi sel lebih dari 32767 karakter"},
      {"a gigabyte cell", HugeCellWorkbook("lbi_2018_06", uint64_t{1} << 30),
       too_large + "sheet lbi_2018_06 berukuran 1073741997 byte, batas "},
      {"40,000 sheets", ManySheetsWorkbook(40000), too_large + "xl/workbook.xml: lebih dari 1000 sheet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = Upload(target, {{"file", "a.xlsx", c.bytes}});
    EXPECT_EQ(r.status, 400) << r.raw;
    EXPECT_EQ(r.code(), "99");
    EXPECT_EQ(r.message().substr(0, c.message.size()), c.message);
    EXPECT_EQ(Content("lbi_2018_06", "202512_2"), empty);
  }

  auto r = Upload(target, {{"file", "a.xlsx", ZipParts(Sheets({{"lbi_2018_06", form06}}))}});
  ASSERT_EQ(r.code(), "00") << r.raw;
  EXPECT_EQ(r.message(), "Import excel berhasil");
  EXPECT_GT(r.body["data"][0]["inserted"].get<int64_t>(), 0);
  EXPECT_NE(Content("lbi_2018_06", "202512_2"), empty);
}

}  // namespace
}  // namespace rovalt::testing
