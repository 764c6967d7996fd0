// The upload text files' value formatting, rules and row selection: pure functions, one table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/lapbul/lapbul_txt_format.h"

namespace rovalt::lapbul::txt {
namespace {

// Stands for a database NULL, which is a different input from C(""): the cases below expect
// different handling of the two in some paths.
const Cell kNull = std::nullopt;
// Reads up to the first zero byte, so a value with an embedded NUL can't be built with it; that
// case below passes an explicit length of 3 instead.
Cell C(const char* s) { return std::string(s); }

struct FmtCase {
  const char* type;  // registry type
  Cell value;
  const char* want;
};

// Table and column are fixed so that the type alone decides the result. The "number" cases cut
// toward zero (1234.56 gives 1234, -7.9 gives -7) and give 0 for text that is no plain number. The
// "decimal" cases round to two places and then drop an all-zero fraction: 0.004 becomes 0.00 and
// then 0, while -0.004 keeps its sign and ends as -0. "decimal2" keeps both places.
TEST(LapbulTxtFormat, TypeFormattersInTheRegistryPath) {
  // In "string" cells a slash, bar, control character or no-break space becomes a blank, and runs
  // of blanks shrink to one, so a value can't split a bar-separated line. Bytes that are not valid
  // UTF-8 each become U+FFFD. Literals such as "\x7F" "del" are split because a hex escape would
  // otherwise swallow the following d and e as more digits.
  const std::vector<FmtCase> cases = {
      {"number", C("1.500,00"), "0"},
      {"number", C("0012"), "12"},
      {"number", C("250.00"), "250"},
      {"number", C(" +42 "), "42"},
      {"number", C("1234.56"), "1234"},
      {"number", C("-7.9"), "-7"},
      {"number", C("abc"), "0"},
      {"number", C("inf"), "0"},
      {"number", kNull, ""},  // registry path: NULL is empty whatever the type
      {"decimal", C("1500"), "1500"},
      {"decimal", C("12.5"), "12.50"},
      {"decimal", C("0.001"), "0"},
      {"decimal", C("0.004"), "0"},
      {"decimal", C("-0.004"), "-0"},
      {"decimal", C("2.675"), "2.67"},  // binary value 2.67499…, correctly rounded
      {"decimal", C("1.005e3"), "1005"},
      {"decimal", C("x"), "0"},
      {"decimal", kNull, ""},
      {"decimal2", C("1500"), "1500.00"},
      {"decimal2", C("x"), "0.00"},
      {"decimal2", kNull, ""},
      {"date", C("2024-03-31"), "20240331"},
      {"date", C("2024-03-31 10:15:00"), "20240331"},
      {"date", C("0000-00-00"), ""},
      {"date", C("00000000"), ""},
      {"date", C("31/03/2024"), "20240331"},  // day first, reordered into a valid date
      {"date", C("1-7-2021 08:00:00"), "20210701"},
      {"date", C("31-02-2024"), "31022024"},  // no such day: digits kept in order
      {"date", C("2024"), ""},
      {"date", kNull, ""},
      {"string", C("a/b|c"), "a b c"},
      {"string", C("125.00"), "125"},
      {"string", C("-125.00"), "-125"},
      {"string", C("12.500"), "12.500"},
      {"string", C("two\twords"), "two words"},
      {"string", C("  x \r\n  y  "), "x y"},
      {"string", Cell(std::string("a\0b", 3)), "a b"},
      {"string", C("nb\xC2\xA0sp\x7F" "del"), "nb sp del"},
      {"string", C("bad\xFF" "byte"), "bad\xEF\xBF\xBD" "byte"},
      {"string", C("caf\xC3\xA9"), "caf\xC3\xA9"},
      {"string", C("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong "/" stays no slash
      {"decimalkoma", C("a|b"), "a b"},  // any other type name reads as text
  };
  // Left empty because no case here depends on a neighbouring column.
  const TxtRow row;
  for (const auto& c : cases) {
    EXPECT_EQ(formatColumnValue("lbi_2018_03", "kolom", c.value, c.type, row), c.want)
        << c.type << " " << (c.value ? *c.value : "NULL");
  }
}

// Here the type comes from the column name alone. Unlike the registry path, a NULL in a numeric
// column gives "0"; only text and date columns turn it into an empty string.
TEST(LapbulTxtFormat, FallbackInferenceAndNulls) {
  struct Case { const char* column; const char* type; Cell value; const char* want; };
  // Upper case in the name makes no difference, as Update_DATE shows. The name tgl_total fits both
  // a date and a number; its value x expects "", the date answer, where a number would give "0".
  const std::vector<Case> cases = {
      {"tgl_lapor", "date", C("2024-01-02"), "20240102"},
      {"Update_DATE", "date", kNull, ""},
      {"jumlah_rate", "decimal", C("3"), "3"},
      {"saldo_akhir", "number", kNull, "0"},
      {"total", "number", C("9.99"), "9"},
      {"persen_bunga", "decimal", kNull, "0"},
      {"nama", "string", kNull, ""},
      {"tgl_total", "date", C("x"), ""},  // first match wins
  };
  for (const auto& c : cases) {
    EXPECT_EQ(inferType(c.column), c.type) << c.column;
    EXPECT_EQ(formatFallbackValue(c.column, c.value), c.want) << c.column;
  }
  // Called directly, the formatters turn NULL into a zero, so the empty string that the registry
  // path gives for NULL is not their own answer.
  EXPECT_EQ(formatNumber(kNull), "0");
  EXPECT_EQ(formatDecimal(kNull), "0");
  EXPECT_EQ(formatDecimal2(kNull), "0.00");
}

// The check works on the text, not on its numeric value: blanks around it are allowed, and a point
// needs digits on both sides. "-0" is not zero here, in line with the Form 05 case below where
// -0.001 in ckpn_aset_baik stays "-0" while 0.00 is blanked.
TEST(LapbulTxtFormat, IsZeroDecimal) {
  for (const char* yes : {"0", "000", "0.00", "0.0", " 0 "}) EXPECT_TRUE(isZeroDecimal(yes)) << yes;
  for (const char* no : {"-0", "0.", "", "0.01", ".0", "1"}) EXPECT_FALSE(isZeroDecimal(no)) << no;
}

struct RuleCase {
  const char* table;
  const char* column;
  const char* type;
  Cell value;
  // The other columns of the same record, which a rule may consult; the cell being formatted is
  // passed separately in value.
  TxtRow row;
  const char* want;
};

// Rules depend on the table as well as the column: pbyad with kualitas 3 is blank in Form 05, but
// the same column in Form 04 prints "0".
TEST(LapbulTxtFormat, PerFormValueRules) {
  // For e_banking the row's own cell wins over the passed value: x with " tidak " in the row gives
  // 2, and x is used only when that cell is NULL. An empty tanggal_akad_akhir takes
  // tanggal_akad_awal, then tanggal_mulai, and an empty string counts as missing just like NULL.
  // So a blank tanggal_akad_awal with 2021-07-01 as tanggal_mulai gives 20210701.
  const std::vector<RuleCase> cases = {
      // Form 00
      {"lbi_2018_00", "e_banking", "string", C("x"), {{"e_banking", C(" tidak ")}}, "2"},
      {"lbi_2018_00", "E_BANKING", "string", C("x"), {{"e_banking", C("Ya")}}, "1"},
      {"lbi_2018_00", "e_banking", "string", C("x"), {{"e_banking", kNull}}, "x"},
      {"lbi_2018_00", "audit_kap", "string", C("tidak"), {}, "2"},
      {"lbi_2018_00", "lakupandai", "string", C("YA"), {}, "1"},
      {"lbi_2018_00", "pva_jumlah", "number", C("5"), {{"pva_memiliki_izin", C("2")}}, ""},
      {"lbi_2018_00", "pva_jumlah", "number", C("5"), {{"pva_memiliki_izin", C("ya")}}, "5"},
      {"lbi_2018_00", "audit_ke", "string", C("3"), {{"audit_kap", C("1")}}, "3"},
      {"lbi_2018_00", "audit_ke", "string", C("3"), {}, ""},
      {"lbi_2018_00", "lakupandai_jml_agen", "number", C("4"), {{"lakupandai", C("0")}}, ""},
      // Form 05
      {"lbi_2018_05", "pend_bunga_dlm_penyelesaian", "decimal", kNull, {{"kualitas", C("3")}}, "0"},
      {"lbi_2018_05", "pend_bunga_dlm_penyelesaian", "decimal", C("5"), {{"kualitas", C("1")}}, ""},
      {"lbi_2018_05", "pbyad", "decimal", C("5"), {{"kualitas", C("3")}}, ""},
      {"lbi_2018_05", "pbyad", "decimal", C("5"), {{"kualitas", C("1")}}, "5"},
      {"lbi_2018_05", "ckpn_aset_baik", "decimal", C("0.00"), {}, ""},
      {"lbi_2018_05", "ckpn_aset_baik", "decimal", C("-0.001"), {}, "-0"},
      // Form 06, in order
      {"lbi_2018_06", "sandi_bank", "string", C("600123"), {{"gol_debitur", C("81")}}, ""},
      {"lbi_2018_06", "sandi_bank", "string", C("600123"), {{"gol_debitur", C("90")}}, "600123"},
      {"lbi_2018_06", "ckpn_dalam_rangka_restruk", "decimal", C("7"), {{"gol_debitur", C("5")}}, "0"},
      {"lbi_2018_06", "ckpn_dalam_rangka_restruk", "decimal", C("7"),
       {{"status_restrukturisasi", C("22")}}, "0"},
      {"lbi_2018_06", "ckpn_dalam_rangka_restruk", "decimal", C("7"),
       {{"status_restrukturisasi", C("24")}}, "7"},
      {"lbi_2018_06", "pend_bunga_dlm_p", "decimal", C("7"), {{"kualitas", C("2")}}, ""},
      {"lbi_2018_06", "bagian_dijamin", "decimal", C("7"), {{"gol_penjamin", C("000")}}, ""},
      {"lbi_2018_06", "tanggal_akad_akhir", "date", kNull,
       {{"tanggal_akad_awal", C("")}, {"tanggal_mulai", C("2021-07-01")}}, "20210701"},
      {"lbi_2018_06", "tanggal_akad_akhir", "date", C(""),
       {{"tanggal_akad_awal", C("2020-01-05")}, {"tanggal_mulai", C("2021-07-01")}}, "20200105"},
      {"lbi_2018_06", "tanggal_akad_akhir", "date", kNull, {}, ""},
      {"lbi_2018_06", "ckpn_aset_tidak_baik", "decimal", C("0"), {}, ""},
      // Form 06_1
      {"lbi_2018_06_1", "nilai_yg_dperhtngkan_non_liq", "decimal", C("9"),
       {{"jenis_agunan", C("102")}}, ""},
      {"lbi_2018_06_1", "nilai_yg_diperhtngkan_liq", "decimal", C("9"), {{"jenis_agunan", C("102")}}, "9"},
      {"lbi_2018_06_1", "nilai_yg_diperhtngkan_liq", "decimal", C("9"), {{"jenis_agunan", kNull}}, ""},
      // Form 11
      {"lbi_2018_11", "tgl_jatuh_tempo", "date", C("2024-01-01"), {{"jenis", C("10")}}, ""},
      {"lbi_2018_11", "tgl_jatuh_tempo", "date", C("2024-01-01"), {{"jenis", C("20")}}, "20240101"},
      // Form 00_16
      {"lbi_2018_00_16", "alamat", "string", C("Jl. Merdeka #5, RT\xC3\xA9 01"), {},
       "Jl. Merdeka 5, RT 01"},
      {"lbi_2018_00_16", "alamat", "string", C("###"), {}, "-"},
      {"lbi_2018_00_16", "nama", "string", C("###"), {}, "###"},
      // no rule elsewhere
      {"lbi_2018_04", "pbyad", "decimal", C("0"), {{"kualitas", C("3")}}, "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatColumnValue(c.table, c.column, c.value, c.type, c.row), c.want)
        << c.table << "." << c.column;
  }
}

TEST(LapbulTxtFormat, RowSelectionNamesAndHeader) {
  // The flag filtered only records whether the clause mentions sandi_pos, not what the whole
  // condition says.
  struct Sel { const char* table; int month; bool write; bool filtered; };
  // Writing and filtering are separate answers: lbi_2018_00_18 is not written in month 11, yet its
  // clause still names sandi_pos.
  const std::vector<Sel> sels = {
      {"lbi_2018_01", 5, true, true},    {"lbi_2018_14", 5, true, true},
      {"lbi_2018_10", 5, true, false},   {"lbi_2018_00_18", 12, true, true},
      {"lbi_2018_00_18", 11, false, true}, {"lbi_2018_00_17", 12, true, false},
      {"lbi_2018_00_17", 6, false, false}, {"lbi_2018_00_8", 6, true, false},
      {"lbi_2018_00_8", 11, false, false}, {"lbi_2018_06", 1, true, false},
  };
  for (const auto& s : sels) {
    auto r = SelectRows(s.table, s.month);
    EXPECT_EQ(r.write, s.write) << s.table << " " << s.month;
    EXPECT_EQ(r.clause.find("sandi_pos") != std::string_view::npos, s.filtered) << s.table;
  }
  // An empty report kind counts as "0" and gives the letter R; kinds 2 and 3 give K.
  EXPECT_EQ(UploadFileName("0100", "", "20240229", "000000", ".txt"),
            "LBBPRK-0100-R-M-20240229-000000-01.txt");
  EXPECT_EQ(UploadFileName("0013", "2", "20251231", "600123", ".pdf"),
            "LBBPRK-0013-K-M-20251231-600123-01.pdf");
  EXPECT_EQ(KindLetter("0"), "R");
  EXPECT_EQ(KindLetter("3"), "K");
  // In the letter number, line breaks and bars are removed outright, not turned into blanks as in
  // string cells, and the outer blanks are trimmed; the slash stays. A bar left in would add a
  // ninth field to the line.
  EXPECT_EQ(HeaderLine("600123", "2025-12-31", "0100", "0", " S-01/LB\r\n|X "),
            "H01|010201|600123|2025-12-31|LBBPRK|0100|0|S-01/LBX");
  // Empty kind and letter number keep their separators, so the line still has eight fields.
  EXPECT_EQ(HeaderLine("000000", "2024-02-29", "0000", "", ""),
            "H01|010201|000000|2024-02-29|LBBPRK|0000||");
}

}  // namespace
}  // namespace rovalt::lapbul::txt
