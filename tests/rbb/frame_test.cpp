// The frame's pure rules: request records with their aliases, the cell conversions, the letter
// number split, the name checks and the one table-name builder.

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "modules/rbb/rbb_handler.h"
#include "modules/rbb/rbb_module.h"
#include "modules/rbb/rbb_names.h"
#include "modules/rbb/rbb_rows.h"
#include "modules/rbb/rbb_service.h"
#include "pkg/utils/error.h"
#include "test_support.h"

namespace rovalt::rbb {
namespace {

using nlohmann::json;

// A bound value as "null", "i:12", "d:1500000" or "s:text", so a case table can compare them.
std::string Show(const db::Value& v) {
  // The letter keeps types apart that would print alike: an integer 0 is "i:0", a double 0 is
  // "d:0". The final std::get throws if the value holds a type not listed here.
  if (std::holds_alternative<db::Null>(v)) return "null";
  if (const auto* i = std::get_if<int64_t>(&v)) return "i:" + std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) return "d:" + ShortestNumberText(*d);
  if (const auto* b = std::get_if<bool>(&v)) return *b ? "b:true" : "b:false";
  return "s:" + std::get<std::string>(v);
}

// The first spelling with a usable value wins, and an empty text or a 0 counts as not given:
// modalInti 0 gives way to modal_inti 60000000000, while 5 stands before 7. Keys match in any
// case, unknown keys and null are ignored, and texts keep their spaces.
TEST(RbbFrame, CreateRequestMergesAliasesAndDefaults) {
  struct Case {
    const char* body;
    const char* kode;
    const char* jenis;
    int64_t modal;
    const char* nomor;
    const char* dup;
  };
  const Case cases[] = {
      {R"({"tahun":2026})", "RBBPRK27", "0", 0, "", ""},
      {R"({"kodeLaporan":"REBPRK27","kode_laporan":"RBBPRK27"})", "REBPRK27", "0", 0, "", ""},
      {R"({"kodeLaporan":"","kode_laporan":"REBPRK27"})", "REBPRK27", "0", 0, "", ""},
      {R"({"KODELAPORAN":"REBPRK27"})", "REBPRK27", "0", 0, "", ""},
      {R"({"modalInti":0,"modal_inti":60000000000,"jenis_pelaporan":"1"})", "RBBPRK27", "1",
       60000000000, "", ""},
      {R"({"modalInti":5,"modal_inti":7,"nomor_surat":" S-1 ","Duplikasi_Data":"ya"})", "RBBPRK27",
       "0", 5, " S-1 ", "ya"},
      {R"({"unknown":[1,2],"bulan":null})", "RBBPRK27", "0", 0, "", ""},
  };
  for (const Case& c : cases) {
    const CreateLaporanRequest r = NormalizeCreateLaporan(json::parse(c.body));
    EXPECT_EQ(r.kode_laporan, c.kode) << c.body;
    EXPECT_EQ(r.jenis_pelaporan, c.jenis) << c.body;
    EXPECT_EQ(r.modal_inti, c.modal) << c.body;
    EXPECT_EQ(r.nomor_surat, c.nomor) << c.body;
    EXPECT_EQ(r.duplikasi_data, c.dup) << c.body;
    // None of these bodies names a creator, so each must get the default; the line after the loop
    // checks that a given name replaces it.
    EXPECT_EQ(r.dibuat_oleh, "System") << c.body;
  }
  EXPECT_EQ(NormalizeCreateLaporan(json::parse(R"({"dibuat_oleh":"X"})")).dibuat_oleh, "X");
}

// Request fields are not converted: "2026" is no number, 1.5 is not cut to 1, and an alias or
// another letter case is held to the same type as the main name.
TEST(RbbFrame, WrongJsonTypeRefusesTheBody) {
  for (const char* body :
       {R"({"tahun":"2026"})", R"({"bulan":1.5})", R"({"modalInti":"1"})", R"({"kode_laporan":12})",
        R"({"nomorSurat":true})", R"({"TAHUN":[2026]})"}) {
    // A plain try block, because the message is checked along with the exception type. ADD_FAILURE
    // covers a body that is accepted without an exception.
    try {
      NormalizeCreateLaporan(json::parse(body));
      ADD_FAILURE() << body << " was taken";
    } catch (const InvalidInput& e) {
      EXPECT_STREQ(e.what(), "Payload JSON tidak valid") << body;
    }
  }
  EXPECT_THROW(NormalizeUpdateLaporan(json::parse(R"({"id":"5"})")), InvalidInput);
  const UpdateLaporanRequest u =
      NormalizeUpdateLaporan(json::parse(R"({"id":5,"jenis_pelaporan":"2","modal_inti":9})"));
  EXPECT_EQ(u.id, 5);
  EXPECT_EQ(u.jenis_pelaporan, "2");
  EXPECT_EQ(u.modal_inti, 9);
}

// With both separators present, the last one starts the fraction. A lone comma is decimal in
// "12,5" but groups thousands in "1,234", where three digits follow; a lone dot stays decimal,
// while repeated dots are grouping. "RP" in capitals is not removed, and parentheses stay, unlike
// in the sheet import, where they mean a negative figure.
TEST(RbbFrame, CleanNumericString) {
  const std::pair<const char*, const char*> cases[] = {
      {"Rp 1.500.000", "1500000"},
      {"1.234,56", "1234.56"},
      {"1,234.56", "1234.56"},
      {"12,5", "12.5"},
      {"1,234", "1234"},
      {"1.234", "1.234"},
      {"15%", "15"},
      {"RP 100", "RP 100"},
      {" rp2.500,5 ", "2500.5"},
      {"(2.500)", "(2.500)"},
      {"1,2,3", "123"},
      {"", ""},
      {"1e+06", "1e+06"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(cleanNumericString(in), out) << in;
}

// The column's type and nullability decide the result. An empty number becomes NULL where that is
// allowed and integer 0 elsewhere; text that is no number becomes 0; integers are cut towards
// zero, so 12.9 gives 12 and -3.7 gives -3. The label after " - " is dropped for reference columns
// such as sektor_ekonomi, but a narrative "a - b" stays whole.
TEST(RbbFrame, NormalizeCellForDB) {
  struct Case {
    const char* column;
    json value;
    const char* type;
    bool nullable;
    db::Value want;
  };
  const Case cases[] = {
      {"saldo_nov", "Rp 1.500.000", "decimal", true, 1500000.0},
      {"saldo_nov", "RP 100", "decimal", true, 0.0},
      {"saldo_nov", "", "decimal", true, db::Null{}},
      {"saldo_nov", "", "decimal", false, int64_t{0}},
      {"saldo_nov", json(), "decimal", false, int64_t{0}},
      {"saldo_nov", json(), "decimal", true, db::Null{}},
      {"saldo_nov", 1000000, "decimal", true, 1000000.0},
      {"saldo_nov", 1.5e6, "decimal", true, 1500000.0},
      {"jumlah_pegawai", "12.9", "int", true, int64_t{12}},
      {"jumlah_pegawai", -3.7, "int", true, int64_t{-3}},
      {"jumlah_pegawai", "abc", "int", true, int64_t{0}},
      {"sektor_ekonomi", "011110 - PERTANIAN JAGUNG", "varchar", true, std::string("011110")},
      {"target_waktu", "01 - TW1", "text", true, std::string("01")},
      {"uraian", "a - b", "text", true, std::string("a - b")},
      {"uraian", json(), "text", false, std::string()},
      {"uraian", true, "text", true, std::string("true")},
      {"uraian", 1000000, "varchar", true, std::string("1000000")},
      {"uraian", 1.5e6, "varchar", true, std::string("1.5e+06")},
  };
  // Both sides go through Show, so a value of the wrong type fails even if its number is right,
  // and the failure prints readable text.
  for (const Case& c : cases)
    EXPECT_EQ(Show(normalizeCellForDB(c.column, c.value, c.type, c.nullable)), Show(c.want))
        << c.column << " " << c.value.dump() << " " << c.type;
}

TEST(RbbFrame, ShortestNumberTextAndIds) {
  // The exponent form starts at 1e6 and below 0.0001: 999999 and 0.0001 are still written out.
  // This is why the float 1.5e6 above becomes the text "1.5e+06".
  const std::pair<double, const char*> nums[] = {
      {1e6, "1e+06"},     {1.5e6, "1.5e+06"}, {999999, "999999"}, {0.0001, "0.0001"},
      {0.00001, "1e-05"}, {12.5, "12.5"},     {-3, "-3"}};
  for (const auto& [v, s] : nums) EXPECT_EQ(ShortestNumberText(v), s) << v;

  // A text must be a whole number, so "12.0" gives 0, while the JSON number 5.9 is cut to 5; true
  // does not count as 1.
  const std::pair<json, int64_t> ids[] = {{5, 5},      {"5", 5}, {" 7 ", 7}, {"12.0", 0}, {true, 0},
                                          {json(), 0}, {0, 0},   {-2, -2},   {5.9, 5},    {"x", 0}};
  for (const auto& [v, id] : ids) {
    EXPECT_EQ(parseIDValue(v).first, id) << v.dump();
    // The second member tells whether the id is usable, so callers must look at it: -2 is returned
    // as it is but marked false.
    EXPECT_EQ(parseIDValue(v).second, id > 0) << v.dump();
  }
}

// The split is at the first bar, so "S-1|x|5" leaves "x|5", which has no leading digits and gives
// 0. "12abc" gives 12. has_modal keeps such a 0 apart from a text without a bar, which comes back
// whole with its spaces.
TEST(RbbFrame, SplitNoSuratModal) {
  struct Case {
    const char* text;
    const char* nomor;
    int64_t modal;
    bool has;
  };
  const Case cases[] = {
      {"S-12/2026|50000000000", "S-12/2026", 50000000000, true},
      {"S-12/2026", "S-12/2026", 0, false},
      {"|50000000000", "", 50000000000, true},
      {"S-1| 12abc", "S-1", 12, true},
      {"S-1|x|5", "S-1", 0, true},
      {" S-1 ", " S-1 ", 0, false},
      {"A|-5", "A", -5, true},
  };
  for (const Case& c : cases) {
    const NoSuratParts p = splitNoSuratModal(c.text);
    EXPECT_EQ(p.nomor_surat, c.nomor) << c.text;
    EXPECT_EQ(p.modal_inti, c.modal) << c.text;
    EXPECT_EQ(p.has_modal, c.has) << c.text;
  }
}

TEST(RbbFrame, FirstNonEmptyAndSandiBank) {
  EXPECT_EQ(firstNonEmpty({"", "   ", " 0310 "}), "0310");
  EXPECT_EQ(firstNonEmpty({"", " "}), "");

  // Names are worked out without a connection, so a null pool is enough. An empty name falls back
  // to the default, and the reporting database is the main name plus "_pelaporan".
  RbbService svc(nullptr, "");
  EXPECT_EQ(svc.MainName(), "bpr_db");
  EXPECT_EQ(svc.GetDbNamePelaporan(), "bpr_db_pelaporan");
  svc.SetDBName("  ");
  EXPECT_EQ(svc.MainName(), "bpr_db");
  svc.SetDBName("bank_x");
  EXPECT_EQ(svc.GetDbNamePelaporan(), "bank_x_pelaporan");

  EXPECT_EQ(RbbHandler(svc, {}, {}).resolveSandiBank(), "");
  std::map<std::string, std::string> settings = {{"LBI_SANDI_BANK", "   "},
                                                 {"APP_SANDI_BANK", " 601234 "}};
  // The reader captures the map by reference, so the edits below reach the handler without
  // building a new one. LBI_SANDI_BANK goes first; when it is blank, APP_SANDI_BANK is used, and
  // the result is trimmed.
  RbbHandler h(svc, [&](const std::string& k) { return settings[k]; }, {});
  EXPECT_EQ(h.resolveSandiBank(), "601234");
  settings["LBI_SANDI_BANK"] = " 600001";
  EXPECT_EQ(h.resolveSandiBank(), "600001");
  settings.clear();
  EXPECT_EQ(h.resolveSandiBank(), "");
}

TEST(RbbFrame, ReconnectRepointsPoolAndNamesTogether) {
  RbbModule m(nullptr, "", {}, {});
  m.Start();  // without a pool: logged, the start goes on
  EXPECT_EQ(m.service().Pool(), nullptr);
  const db::PoolPtr p = db::Pool::Create(testing::TestDatabase());
  m.OnReconnect(p, " bank_b ");
  EXPECT_EQ(m.service().Pool(), p);
  EXPECT_EQ(m.service().MainName(), "bank_b");
  EXPECT_EQ(m.service().GetDbNamePelaporan(), "bank_b_pelaporan");
  // The two arguments are treated differently: a null pool replaces the old one, while an empty
  // name keeps bank_b.
  m.OnReconnect(nullptr, "");
  EXPECT_EQ(m.service().Pool(), nullptr);
  EXPECT_EQ(m.service().MainName(), "bank_b");
}

TEST(RbbNames, PrefixAndKindChecks) {
  // Letters, digits and the underscore are allowed, up to 40 characters: the last two entries have
  // 40 and 41. For each refused prefix CheckPrefix has to throw as well, so the two functions
  // cannot drift apart.
  const std::pair<const char*, bool> prefixes[] = {
      {"202612_0", true},
      {"A_b_9", true},
      {"", false},
      {"2026`x", false},
      {"2026 0", false},
      {"2026-0", false},
      {"a.b", false},
      {"1234567890123456789012345678901234567890", true},
      {"12345678901234567890123456789012345678901", false}};
  for (const auto& [p, ok] : prefixes) {
    EXPECT_EQ(IsValidPrefix(p), ok) << p;
    if (!ok) {
      EXPECT_THROW(CheckPrefix(p), InvalidInput) << p;
    }
  }
  // Stricter than a prefix: at most 8 characters, and no underscore, the character that separates
  // the parts of a table name.
  const std::pair<const char*, bool> kinds[] = {{"0", true},          {"12345678", true},
                                                {"123456789", false}, {"0;x", false},
                                                {"_", false},         {"", false}};
  for (const auto& [k, ok] : kinds) {
    EXPECT_EQ(IsValidKind(k), ok) << k;
    if (!ok) {
      EXPECT_THROW(CheckKind(k), InvalidInput) << k;
    }
  }
}

// Spaces and the case of the report code do not matter, and a form may carry its own "rbb_" when
// no report is named. The report decides the table: 0200 under REBPRK27 is reb_0200.
TEST(RbbNames, FormTableFromTheCatalogue) {
  EXPECT_EQ(FormTable("bank_pelaporan", "202612_0", "0310", "RBBPRK27"),
            "`bank_pelaporan`.`202612_0_rbb_0310`");
  EXPECT_EQ(FormTable("bank_pelaporan", "202612_0", " 0200 ", "rebprk27"),
            "`bank_pelaporan`.`202612_0_reb_0200`");
  EXPECT_EQ(FormTable("bank_pelaporan", "202612_0", "rbb_0610", ""),
            "`bank_pelaporan`.`202612_0_rbb_0610`");
  EXPECT_EQ(FooterTable("b", "202612_0"), "`b`.`202612_0_rbb_footer`");
  // A backtick would end the quoted identifier early, so the prefix is refused before a name is
  // built.
  EXPECT_THROW(FormTable("b", "2026`x", "0310", ""), InvalidInput);
  // 0310 exists for the plan but not for this report, so the lookup must fail and not fall back to
  // the plan's table. The footer is no form either and has a builder of its own.
  EXPECT_THROW(FormTable("b", "202612_0", "0310", "REBPRK27"), InvalidInput);
  EXPECT_THROW(FormTable("b", "202612_0", "footer", ""), InvalidInput);
  EXPECT_THROW(FormTable("b", "202612_0", "0310`; DROP", ""), InvalidInput);
  EXPECT_THROW(FooterTable("b", ""), InvalidInput);
}

}  // namespace
}  // namespace rovalt::rbb
