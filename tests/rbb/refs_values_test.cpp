// The reference lists and their four operations, the column classes, the number reader, the
// report dates and the money text, as case tables.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "modules/rbb/rbb_refs.h"
#include "modules/rbb/rbb_values.h"

namespace rovalt::testing {
namespace {

using namespace rovalt::rbb;

// A missing code gives the list's size, which is no valid index. In the checks that one code
// directly follows another, two missing codes therefore still fail, because size is not size + 1.
size_t IndexOf(const std::vector<RefItem>& items, const std::string& code) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].code == code) return i;
  return items.size();
}

// Covers thirteen coded lists; the narrative lists are checked through the JSON reply further
// down.
TEST(RbbRefs, ListSizesAndOrder) {
  struct Case {
    const char* key;
    size_t size;
    const char* first;
    const char* last;
  } cases[] = {{"sektorEkonomi", 453, "011110", "009000"},
               {"datiII", 515, "0102", "9999"},
               {"jenisModal", 3, "01", "03"},
               {"jenisRencanaTI", 6, "01", "06"},
               {"bidangTugas0821", 7, "101", "199"},
               {"targetWaktu", 4, "01", "04"},
               {"bidangPelatihan0822", 16, "101", "299"},
               {"pihakPelaksana0822", 3, "01", "03"},
               {"bidangTugas0823", 9, "101", "199"},
               {"mekanisme0900", 4, "1", "4"},
               {"jenisRencana1000", 5, "1", "5"},
               {"jaringanKantor1000", 11, "1", "4"},
               {"kantorInduk1000", 2, "1", "2"}};
  for (const auto& c : cases) {
    const auto& list = RefList(c.key);
    // Fatal on purpose, because front and back below need a list that is not empty.
    ASSERT_EQ(list.size(), c.size) << c.key;
    EXPECT_EQ(list.front().code, c.first) << c.key;
    EXPECT_EQ(list.back().code, c.last) << c.key;
    // Inserting a code a second time reports false, so a duplicate fails and is named together
    // with its list.
    std::set<std::string> codes;
    for (const auto& it : list) EXPECT_TRUE(codes.insert(it.code).second) << c.key << " " << it.code;
  }
  // An unknown key gives an empty list, so a caller can go through the result without asking
  // first.
  EXPECT_TRUE(RefList("nope").empty());

  const auto& sektor = RefList("sektorEkonomi");
  // The order is that of the list and not of the numbers, here and for 5494 before 5404 further
  // down.
  EXPECT_EQ(IndexOf(sektor, "011909"), IndexOf(sektor, "011940") + 1);
  EXPECT_EQ(IndexOf(sektor, "990000"), 427u);
  EXPECT_EQ(IndexOf(sektor, "001110"), 428u);
  EXPECT_EQ(sektor.front().label, "PERTANIAN JAGUNG");
  EXPECT_EQ(sektor.back().label, "BUKAN LAPANGAN USAHA LAINNYA");
  const auto& dati = RefList("datiII");
  EXPECT_EQ(dati.front().label, "Kab. Bekasi");
  EXPECT_EQ(dati.back().label, "Di Luar Indonesia");
  EXPECT_EQ(IndexOf(dati, "5404"), IndexOf(dati, "5494") + 1);
  EXPECT_EQ(LookupRefLabel(dati, "0391"), "Wil. Kota Jakarta Pusat");
  EXPECT_EQ(LookupRefLabel(dati, "0396"), "Wil. Kepulauan Seribu");
  EXPECT_EQ(LookupRefLabel(dati, "0180"), "Kota Banjar");
  // Order as listed, not numeric.
  const auto& jk = RefList("jaringanKantor1000");
  // The list runs 1, 11 and so on up to 3 and 4, so a child code stands behind its parent. Sorting
  // by number would move it.
  EXPECT_EQ(jk[1].code, "11");
  EXPECT_EQ(jk[9].code, "3");
  EXPECT_EQ(RefList("bidangPelatihan0822")[9].label, "Lainnya");
}

// The four operations share one idea of a code: the text before the first dash that has spaces
// around it. Display and validity are both judged on that code, whatever label the value carried.
TEST(RbbRefs, StripLookupFormatValidate) {
  const auto& dati = RefList("datiII");
  struct Case {
    // The value as typed, the code taken from it, the text shown, and whether the list knows the
    // code.
    const char* value;
    const char* code;
    const char* display;
    bool valid;
  } cases[] = {{"  0102 - Kab. Bekasi  ", "0102", "0102 - Kab. Bekasi", true},
               {"0102   -   x", "0102", "0102 - Kab. Bekasi", true},
               {"0102 -  Kab. Bekasi", "0102", "0102 - Kab. Bekasi", true},
               {"0102", "0102", "0102 - Kab. Bekasi", true},
               {"01 - 02 - x", "01", "01", false},
               {"Kab. Bekasi", "Kab. Bekasi", "Kab. Bekasi", false},
               {"0102-Kab. Bekasi", "0102-Kab. Bekasi", "0102-Kab. Bekasi", false},
               {" - 0102", "- 0102", "- 0102", false},
               {"0103", "0103", "0103", true},  // known code without a label: the bare code
               {"7777", "7777", "7777", false},
               {"", "", "", false},
               {"   ", "", "", false}};
  // For 0102 - x the label shown is the list's, not the one typed. 01 - 02 - x is cut at the first
  // separator and leaves 01, which is unknown. A dash without spaces separates nothing, and a
  // leading one is trimmed until it no longer counts as a separator.
  for (const auto& c : cases) {
    EXPECT_EQ(StripRefCode(c.value), c.code) << "[" << c.value << "]";
    EXPECT_EQ(FormatRefDisplay(dati, c.value), c.display) << "[" << c.value << "]";
    EXPECT_EQ(IsValidRefCode(dati, c.value), c.valid) << "[" << c.value << "]";
  }
  // A code listed without a label and an empty code both look up as empty, so an empty label does
  // not show that a code is unknown; IsValidRefCode does.
  EXPECT_EQ(LookupRefLabel(dati, "0103"), "");
  EXPECT_EQ(LookupRefLabel(dati, ""), "");
  // Codes are compared as text without padding: targetWaktu holds 01, so a bare 1 is not valid
  // there, while lists with one-digit codes accept it.
  EXPECT_FALSE(IsValidRefCode(RefList("targetWaktu"), "1"));
  EXPECT_TRUE(IsValidRefCode(RefList("jaringanKantor1000"), "1"));
  EXPECT_TRUE(IsValidRefCode(RefList("kantorInduk1000"), "1"));
  EXPECT_EQ(FormatRefDisplay(RefList("targetWaktu"), "01"), "01 - TW1");
}

// The same column name can mean different lists: bidang_tugas depends on forms 0821, 0822 and 0823
// and has none in 0810. Both names are matched without regard to surrounding spaces, and the
// column also without regard to case.
TEST(RbbRefs, ListOfFormColumn) {
  struct Case {
    const char* form;
    const char* column;
    const char* key;  // nullptr: no list
  } cases[] = {{"0700", "jenis_modal", "jenisModal"},
               {"0821", "bidang_tugas", "bidangTugas0821"},
               {" 0822 ", " BIDANG_TUGAS ", "bidangPelatihan0822"},
               {"0823", "bidang_tugas", "bidangTugas0823"},
               {"0810", "bidang_tugas", nullptr},
               {"1000", "kantor_induk", "kantorInduk1000"},
               {"0810", "target_waktu", "targetWaktu"},
               {"0900", "waktu_pelaksanaan", "targetWaktu"},
               {"0810", "jenis_rencana", "jenisRencanaTI"},
               {"1000", "jenis_rencana", "jenisRencana1000"},
               {"0900", "jenis_rencana", nullptr},
               {"0610", "sektor_ekonomi", "sektorEkonomi"},
               {"1000", "lokasi_kab_kota", "datiII"},
               {"0822", "pihak_pelaksana", "pihakPelaksana0822"},
               {"1000", "jaringan_kantor", "jaringanKantor1000"},
               {"0900", "jenis_mekanisme", "mekanisme0900"},
               {"1000", "alamat_lengkap", nullptr}};
  for (const auto& c : cases) {
    const auto* list = refItemsForFormColumn(c.form, c.column);
    // Addresses are compared, not contents, so both functions must hand out the same stored list
    // and not a copy of it.
    if (!c.key)
      EXPECT_EQ(list, nullptr) << c.form << " " << c.column;
    else
      EXPECT_EQ(list, &RefList(c.key)) << c.form << " " << c.column;
  }
}

TEST(RbbRefs, ReferencesReplyHasItsSeventeenKeys) {
  const auto j = ReferencesJson();
  std::string keys;
  // Joining the keys pins their order as well as their names. An object that sorted its keys would
  // begin with bidangPelatihan0822 and fail.
  for (const auto& [k, v] : j.items()) keys += k + ",";
  EXPECT_EQ(keys,
            "narrative0100,narrative0200,narrative0500,narrativeReb0200,sektorEkonomi,datiII,"
            "jenisModal,jenisRencanaTI,bidangTugas0821,targetWaktu,bidangPelatihan0822,"
            "pihakPelaksana0822,bidangTugas0823,mekanisme0900,jenisRencana1000,"
            "jaringanKantor1000,kantorInduk1000,");
  EXPECT_EQ(j["narrative0100"].size(), 10u);
  EXPECT_EQ(j["narrative0200"].size(), 7u);
  EXPECT_EQ(j["narrative0500"].size(), 2u);
  EXPECT_EQ(j["narrativeReb0200"].size(), 15u);
  EXPECT_EQ(j["sektorEkonomi"].size(), 453u);
  EXPECT_EQ(j["datiII"].size(), 515u);
  // The exact text of an entry, so a renamed or added field shows up here.
  EXPECT_EQ(j["datiII"][0].dump(), R"({"code":"0102","label":"Kab. Bekasi"})");
  // A code without a label keeps the field with an empty string instead of leaving it out.
  EXPECT_EQ(j["datiII"][1].dump(), R"({"code":"0103","label":""})");
}

TEST(RbbValues, ColumnClasses) {
  // Names are matched after trimming and without regard to case.
  for (const char* c : {"biaya", " BIAYA_OPEX ", "proyeksi_des_next2", "baki_debet_nov_persen",
                        "jumlah_sdm", "kinerja_proyeksi_des_prev"})
    EXPECT_TRUE(isNumericColumn(c)) << c;
  // Codes, texts, the id and an empty name must not be treated as numbers.
  for (const char* c : {"sandi", "uraian", "target_waktu", "id", ""})
    EXPECT_FALSE(isNumericColumn(c)) << c;
  // Whole-number columns are a class of their own: biaya is numeric but not in it.
  EXPECT_TRUE(isIntegerNumericColumn("Jumlah_Pegawai"));
  EXPECT_FALSE(isIntegerNumericColumn("biaya"));
  // In form 0630 the column decides, whatever the row code. In form 0400 the row code decides, and
  // only for a numeric column, so pos_pos is refused even on row 0421110. Form 0310 has no
  // percentages, although that row code is one in 0400.
  struct Case {
    const char* form;
    const char* column;
    const char* sandi;
    bool percent;
  } cases[] = {{"0630", "baki_debet_nov_persen", "0631", true},
               {" 0630 ", "PROYEKSI_DES_PERSEN", "", true},
               {"0630", "proyeksi_des", "0631", false},
               {"0400", "saldo_nov", " 0421110 ", true},
               {"0400", "proyeksi_des_next2", "0422400", true},
               {"0400", "saldo_nov", "0441242", false},
               {"0400", "pos_pos", "0421110", false},
               {"0310", "saldo_nov", "0421110", false}};
  for (const auto& c : cases)
    EXPECT_EQ(isDecimalPercentColumn(c.form, c.column, c.sandi), c.percent)
        << c.form << " " << c.column << " " << c.sandi;
}

// One kind of separator is read by its count and position, two kinds by their order, the last one
// being the decimal mark.
TEST(RbbValues, ImportNumberReader) {
  // A single dot is a decimal point even before three digits, so 1.500 is 1.5, while 1.500.000 is
  // grouped. A single comma before three digits groups, so 1,234 is 1234, but 12,5 is 12.5.
  // Parentheses make the number negative, and text without digits gives no value.
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {{"1.500", 1.5},
               {"1.500.000", 1500000},
               {"1,234", 1234},
               {"12,5", 12.5},
               {"12,5%", 12.5},
               {"Rp 1.234.567,89", 1234567.89},
               {"1,234.56", 1234.56},
               {"(2.500)", -2.5},
               {"(2.500.000)", -2500000},
               {"1.5e3", 1500},
               {"-5", -5},
               {"-", std::nullopt},
               {"", std::nullopt},
               {"<nil>", std::nullopt},
               {"  rp 7 ", 7},
               {"()", std::nullopt},
               {"abc", std::nullopt}};
  for (const auto& c : cases) {
    const auto got = parseImportNumber(c.text);
    // Checked first and fatally, because the comparison below dereferences both values.
    ASSERT_EQ(got.has_value(), c.value.has_value()) << "[" << c.text << "]";
    if (got) { EXPECT_DOUBLE_EQ(*got, *c.value) << "[" << c.text << "]"; }
  }
}

// The compact and the dashed form come from the same day, except where the period cannot be read
// as a date.
TEST(RbbValues, ReportDates) {
  // The flag matters only for a bare year: 2025 becomes 30 June with it and 31 December without. A
  // year and month give that month's last day. From eight digits on, the first eight are taken. An
  // invalid month such as 202513 comes back unchanged, and 2025-1 loses its dash only in the
  // compact form.
  struct Case {
    const char* periode;
    bool realisasi;
    const char* compact;
    const char* dashed;
  } cases[] = {{"2025", false, "20251231", "2025-12-31"},
               {"2025", true, "20250630", "2025-06-30"},
               {"202402", false, "20240229", "2024-02-29"},
               {"202302", false, "20230228", "2023-02-28"},
               {"190002", false, "19000228", "1900-02-28"},
               {"202512", false, "20251231", "2025-12-31"},
               {"202506", true, "20250630", "2025-06-30"},
               {"2025-12-31", false, "20251231", "2025-12-31"},
               {" 2025123199 ", false, "20251231", "2025-12-31"},
               {"202513", false, "202513", "202513"},
               {"2025-1", false, "20251", "2025-1"}};
  for (const auto& c : cases) {
    const auto d = normalizePeriodeDates(c.periode, c.realisasi);
    EXPECT_EQ(d.compact, c.compact) << c.periode;
    EXPECT_EQ(d.dashed, c.dashed) << c.periode;
  }
  // 2000 is divisible by 400 and is a leap year; 2100 is divisible by 100 only and is not.
  EXPECT_EQ(daysInMonth(2000, 2), 29);
  EXPECT_EQ(daysInMonth(2100, 2), 28);
  EXPECT_EQ(daysInMonth(2026, 4), 30);
}

// The unit is chosen by size, regardless of sign. 12345678900 / 1000000000 = 12.3456789 is shown
// as 12.35 Miliar, and -2500000 becomes -2.50 Juta. Below one million the amount is written out
// without decimals, so 999999 does not round up into the next unit.
TEST(RbbValues, MoneyText) {
  struct Case {
    double amount;
    const char* text;
  } cases[] = {{12345678900, "Rp 12.35 Miliar"}, {-2500000, "Rp -2.50 Juta"},
               {999999, "Rp 999999"},           {1000000, "Rp 1.00 Juta"},
               {1500000000, "Rp 1.50 Miliar"},  {0, "Rp 0"}};
  for (const auto& c : cases) EXPECT_EQ(formatMiliar(c.amount), c.text) << c.amount;
}

}  // namespace
}  // namespace rovalt::testing
