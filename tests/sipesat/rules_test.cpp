// The pure rules of the customer list: periods, the person/entity split, the derived values, the
// file name and the query keys' defaults.

#include <gtest/gtest.h>

#include "modules/sipesat/sipesat_handler.h"
#include "modules/sipesat/sipesat_rules.h"

namespace rovalt::sipesat {
namespace {

// Checks the rule functions directly, with neither a server nor a database, mostly by tables of
// inputs and expected results walked in a loop. ResolveDateRange, ExportFileName and FilterOf take
// the current date as an argument, so this fixed day makes their fallbacks predictable: a missing
// quarter becomes 1, a missing year 2026, and a file name carries 05032026. FilterOf turns the
// query into a SipesatFilter, which is the input of the period, date and file name rules, while
// RecordOf turns a database row into the record that is listed.
const LocalDate kToday{2026, 3, 5};  // quarter 1

// One filter and the period expected from it. The start is inclusive and the end exclusive, and an
// empty expected bound means that side is open.
struct RangeCase {
  const char* mode;
  int triwulan, tahun;
  const char* awal;
  const char* akhir;
  const char* start;
  const char* end_exclusive;
  const char* description;
};

// The bounds are half-open while the description names the last day itself: quarter 2 of 2025 runs
// to 2025-07-01 exclusive and reads 30-06-2025. Two free dates replace the quarter, and the end
// moves on by one day, over a month (2025-02-28 gives 2025-03-01) or a year (2024-12-31 gives
// 2025-01-01). The mode is compared with its case, so BARU gets the initial-data period.
TEST(SipesatRules, ResolveDateRangeCases) {
  const RangeCase cases[] = {
      {"baru", 2, 2025, "", "", "2025-04-01", "2025-07-01", "Triwulan II 2025 (01-04-2025 s.d. 30-06-2025)"},
      {"baru", 1, 2024, "", "", "2024-01-01", "2024-04-01", "Triwulan I 2024 (01-01-2024 s.d. 31-03-2024)"},
      {"baru", 3, 2025, "", "", "2025-07-01", "2025-10-01", "Triwulan III 2025 (01-07-2025 s.d. 30-09-2025)"},
      {"baru", 4, 2025, "", "", "2025-10-01", "2026-01-01", "Triwulan IV 2025 (01-10-2025 s.d. 31-12-2025)"},
      // A quarter outside 1-4 or a year of 0 take today's.
      {"baru", 9, 0, "", "", "2026-01-01", "2026-04-01", "Triwulan I 2026 (01-01-2026 s.d. 31-03-2026)"},
      {"baru", 0, 2025, "", "", "2025-01-01", "2025-04-01", "Triwulan I 2025 (01-01-2025 s.d. 31-03-2025)"},
      // Only one free date: the quarter still holds.
      {"baru", 2, 2025, "2025-05-01", "", "2025-04-01", "2025-07-01", "Triwulan II 2025 (01-04-2025 s.d. 30-06-2025)"},
      {"baru", 2, 2025, "2025-02-03", "2025-02-28", "2025-02-03", "2025-03-01", "Periode: 2025-02-03 s.d. 2025-02-28"},
      {"baru", 2, 2024, "2024-02-01", "2024-12-31", "2024-02-01", "2025-01-01", "Periode: 2024-02-01 s.d. 2024-12-31"},
      {"initial", 2, 2025, "", "", "", "", "Data Pertama Kali (Seluruh Database Nasabah)"},
      {"initial", 2, 2025, "2025-01-01", "2025-06-30", "", "2025-07-01", "Data Pertama Kali (s.d. 2025-06-30)"},
      {"BARU", 2, 2025, "", "", "", "", "Data Pertama Kali (Seluruh Database Nasabah)"},
  };
  for (const RangeCase& c : cases) {
    SipesatFilter f;
    f.mode = c.mode;
    f.triwulan = c.triwulan;
    f.tahun = c.tahun;
    f.tgl_awal = c.awal;
    f.tgl_akhir = c.akhir;
    const Period p = ResolveDateRange(f, kToday);
    EXPECT_EQ(p.start, c.start) << c.mode << " " << c.triwulan << " " << c.awal << c.akhir;
    EXPECT_EQ(p.end_exclusive, c.end_exclusive) << c.mode << " " << c.triwulan;
    EXPECT_EQ(p.description, c.description);
  }
}

// The text must have the exact YYYY-MM-DD shape and name an existing day. So 2024-02-29 passes as
// a leap day, while a one-digit month, a trailing space and the year 0000 are refused.
TEST(SipesatRules, DatesMustBeRealCalendarDays) {
  const std::pair<const char*, bool> cases[] = {
      {"2025-02-28", true},  {"2024-02-29", true},  {"2025-02-30", false}, {"2025-13-01", false},
      {"2025-1-01", false},  {"x", false},          {"2025-06-31", false}, {"0000-01-01", false},
      {"2025-12-31", true},  {"2025/12/31", false}, {"2025-12-31 ", false},
  };
  for (const auto& [text, ok] : cases) {
    EXPECT_EQ(IsIsoDate(text), ok) << text;
    SipesatFilter f;
    // The end date is set without a start date, so CheckDates has to look at each given date by
    // itself and not just at a complete range.
    f.tgl_akhir = text;
    if (ok) {
      EXPECT_NO_THROW(CheckDates(f));
    } else {
      try {
        CheckDates(f);
        // Reached only when CheckDates lets a bad date through; without it a missing exception
        // would pass unnoticed.
        ADD_FAILURE() << text;
      } catch (const InvalidInput& e) {
        // The message repeats the refused text unchanged, including the trailing space of the last
        // case.
        EXPECT_EQ(std::string(e.what()),
                  std::string("Format tanggal tidak valid: ") + text + " (harus YYYY-MM-DD)");
      }
    }
  }
}

// Type 1 makes an entity whatever the name; with other types, or none, the start of the name
// decides, in either case of letters. A prefix counts only with its separator, so "PT.MAJU" and
// "pt maju" match but "PTMAJU", "CVX" and a bare "KOPERASI" do not. Neither value is trimmed: "1 "
// is not type 1, and " PT MAJU" does not start with the prefix.
TEST(SipesatRules, EntityRule) {
  struct Case {
    // Empty stands for a NULL column, which leaves the decision to the name.
    std::optional<std::string> jenis;
    const char* name;
    bool entity;
  };
  const Case cases[] = {
      {"2", "PT.MAJU", true},        {"2", "pt maju", true},       {"2", "PTMAJU", false},
      {"2", "CVX", false},           {"1", "PTMAJU", true},        {std::nullopt, "CV. ABADI", true},
      {"0", "Koperasi Tani", true},  {"0", "KSP SEJAHTERA", true}, {"0", "ud.sumber", true},
      {"0", "UD SUMBER", true},      {"0", "LPD DESA", true},      {"0", "Yayasan Kasih", true},
      {"0", " PT MAJU", false},      {"0", "BUDI SANTOSO", false}, {"1 ", "BUDI", false},
      {"0", "KOPERASI", false},      {"0", "CV", false},           {"0", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsEntity(c.jenis, c.name), c.entity) << c.name;
}

TEST(SipesatRules, DerivedValues) {
  using O = std::optional<std::string>;
  // The first value wins when something is left after trimming; a blank or NULL one yields to the
  // second, and with both unusable the result is an empty string.
  EXPECT_EQ(FirstFilled(O("  SLEMAN "), O("BANTUL")), "SLEMAN");
  EXPECT_EQ(FirstFilled(O("   "), O(" BANTUL ")), "BANTUL");
  EXPECT_EQ(FirstFilled(std::nullopt, O("")), "");
  EXPECT_EQ(FirstFilled(std::nullopt, std::nullopt), "");
  EXPECT_EQ(DayMonthYear(O("1990-07-04")), "04-07-1990");
  // MySQL's zero date counts as no date and becomes empty text.
  EXPECT_EQ(DayMonthYear(O("0000-00-00")), "");
  EXPECT_EQ(DayMonthYear(std::nullopt), "");
  EXPECT_EQ(YearMonthDay(O("2025-04-01 13:05:00")), "2025-04-01");
  EXPECT_EQ(YearMonthDay(O("0000-00-00 00:00:00")), "");

  // nasabah_id, nama, jenis_debitur, tgl_register, tempatlahir, kota_kab_lahir, tgllahir,
  // alamat_ktp, alamat, no_id, online_id, no_paspor, npwp, slik_npwp
  const db::Row row = {O("C-01"), O(" pt maju "), O("0"), O("2025-04-02"), O("  "), O(" SLEMAN"),
                       O("0000-00-00"), O(""), O(" JL. A "), std::nullopt, O("3404"), O(" A1234567 "),
                       O(" "), O("01.2")};
  // RecordOf reads the row by position, in the column order listed above, so a change to the
  // select order must be made here as well.
  const SipesatRecord r = RecordOf(row, "0012345");
  EXPECT_EQ(r.kode_nasabah, "1");  // the name is not trimmed before the rule
  EXPECT_EQ(r.nama_nasabah, " pt maju ");
  // The birthplace column holds only blanks, so the city of birth is used, trimmed.
  EXPECT_EQ(r.tempat_lahir, "SLEMAN");
  EXPECT_EQ(r.tanggal_lahir, "");
  EXPECT_EQ(r.alamat, "JL. A");
  // The identity number is NULL, so the one from the online sign-up takes its place.
  EXPECT_EQ(r.nik, "3404");
  EXPECT_EQ(r.identitas_lain, "A1234567");
  EXPECT_EQ(r.npwp, "01.2");
  EXPECT_EQ(r.tanggal_register, "2025-04-02");
  EXPECT_EQ(r.cif, "C-01");

  // A NULL name is an error that names the customer by id, not an empty name in the list.
  db::Row no_name = row;
  no_name[1] = std::nullopt;
  EXPECT_THROW(
      {
        try {
          RecordOf(no_name, "");
        } catch (const Error& e) {
          EXPECT_STREQ(e.what(), "nama_nasabah NULL pada nasabah_id C-01");
          // Thrown again so that the outer EXPECT_THROW also checks the type; the inner block is
          // there for the message.
          throw;
        }
      },
      Error);
  db::Row no_id = row;
  no_id[0] = std::nullopt;
  try {
    RecordOf(no_id, "");
    ADD_FAILURE();
  } catch (const Error& e) {
    // Without an id the message identifies the customer by name. The double space comes from the
    // name's own leading space, which is kept.
    EXPECT_STREQ(e.what(), "nasabah_id NULL untuk nama  pt maju ");
  }
}

// An id has 1 to 20 ASCII letters or digits: the 20-digit one passes, the 21-digit one fails. In
// the name, quarter and year are joined without a separator, so quarter 4 of 2025 gives TW_42025.
// A batch below 1 becomes 1, and a quarter or year of 0 takes today's. Only the exact text
// "initial" gives the INITIAL form.
TEST(SipesatRules, ReporterIdAndFileName) {
  const std::pair<const char*, bool> ids[] = {{"0012345", true}, {"ABC123", true}, {"", false},
                                              {"12/34", false},  {"12 34", false}, {"ÉX", false},
                                              {"123456789012345678901", false},
                                              {"12345678901234567890", true}};
  for (const auto& [id, ok] : ids) EXPECT_EQ(IsValidReporterId(id), ok) << id;

  struct NameCase {
    const char* mode;
    int triwulan, tahun, batch;
    const char* name;
  };
  const NameCase names[] = {
      {"initial", 2, 2025, 0, "SIPESAT_0012345_INITIAL_05032026_1.xlsx"},
      {"baru", 4, 2025, 2, "SIPESAT_0012345_TW_42025_05032026_2.xlsx"},
      {"baru", 1, 2025, 1, "SIPESAT_0012345_TW_12025_05032026_1.xlsx"},
      {"lain", 0, 0, -3, "SIPESAT_0012345_TW_12026_05032026_1.xlsx"},
      {"INITIAL", 3, 2024, 7, "SIPESAT_0012345_TW_32024_05032026_7.xlsx"},
  };
  for (const NameCase& c : names) {
    SipesatFilter f;
    f.mode = c.mode;
    f.triwulan = c.triwulan;
    f.tahun = c.tahun;
    EXPECT_EQ(ExportFileName(f, "0012345", kToday, c.batch), c.name);
  }
}

// Unreadable numbers, a negative year, page 0 and page sizes of 0 or -2 fall back to defaults. A
// page size of -1 is kept as the request for all rows, and quarter 9 passes through because
// ResolveDateRange replaces it later.
TEST(SipesatRules, QueryKeyDefaults) {
  struct Case {
    const char* query;  // key=value pairs, "&"-joined
    const char* mode;
    int triwulan, tahun, page, page_size;
  };
  const Case cases[] = {
      {"", "baru", 1, 2026, 1, 50},
      {"mode=initial&triwulan=3&tahun=2024&page=4&page_size=150", "initial", 3, 2024, 4, 150},
      {"triwulan=x&tahun=-5&page=0&page_size=0", "baru", 1, 2026, 1, 50},
      {"triwulan=9&page_size=-1", "baru", 9, 2026, 1, -1},
      {"page_size=-2&page=abc", "baru", 1, 2026, 1, 50},
      {"page_size=1000", "baru", 1, 2026, 1, 1000},
  };
  for (const Case& c : cases) {
    http::Request q;
    std::string rest = c.query;
    // Cuts one pair off the front each round. Without a further "&", find returns npos, substr
    // takes the whole rest, and the loop ends on the emptied string.
    while (!rest.empty()) {
      const size_t amp = rest.find('&');
      const std::string kv = rest.substr(0, amp);
      q.query_params.emplace(kv.substr(0, kv.find('=')), kv.substr(kv.find('=') + 1));
      rest = amp == std::string::npos ? "" : rest.substr(amp + 1);
    }
    const SipesatFilter f = FilterOf(q, kToday);
    EXPECT_EQ(f.mode, c.mode) << c.query;
    EXPECT_EQ(f.triwulan, c.triwulan) << c.query;
    EXPECT_EQ(f.tahun, c.tahun) << c.query;
    EXPECT_EQ(f.page, c.page) << c.query;
    EXPECT_EQ(f.page_size, c.page_size) << c.query;
  }
}

TEST(SipesatRules, RouteTable) {
  // Asserted, not just expected, because the lines below index the table.
  ASSERT_EQ(kSipesatRoutes.size(), 4u);
  EXPECT_STREQ(kSipesatRoutes[0].path, "/config");
  EXPECT_STREQ(kSipesatRoutes[1].method, "POST");
  EXPECT_STREQ(kSipesatRoutes[2].path, "/data");
  EXPECT_STREQ(kSipesatRoutes[3].path, "/export-excel");
}

}  // namespace
}  // namespace rovalt::sipesat
