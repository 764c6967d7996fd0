// The customer form's row rules, case by case, and the three cleanings.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "modules/scv/scv_dn_rules.h"
#include "modules/scv/scv_text.h"

namespace rovalt::scv {
namespace {

TEST(ScvText, Cleanings) {
  // Characters that are not allowed vanish without a replacement and the result is not trimmed.
  // The dash, the accented letter and the tab go, but the spaces around them stay, hence the two
  // spaces at the end.
  EXPECT_EQ(NameSafe("O'Neil, J. (CV) / #1 – é\t"), "O'Neil, J. (CV) / 1  ");
  EXPECT_EQ(DigitsOnly("(0361) 123-456"), "0361123456");
  EXPECT_EQ(AlphaNumeric("AHU-0012.AH.01 é"), "AHU0012AH01");
  // Unlike NameSafe, the key is trimmed as well. A key with nothing usable in it comes back empty,
  // not as a default.
  EXPECT_EQ(DnKey(" C-0017# "), "C-0017");
  EXPECT_EQ(DnKey("##"), "");
}

// Both 1985-07-14 and 19850714 are read, with outer spaces ignored, and the calendar is checked:
// 2024-02-29 passes, 2025-02-30 does not. A text with a time part is refused as a whole rather
// than cut. Whatever is refused gives 19700101, and so does 1900-01-01 in either form.
TEST(ScvDnRules, BirthDates) {
  const std::map<std::string, std::string> cases = {
      {"1985-07-14", "19850714"}, {"19850714", "19850714"}, {"20000101", "20000101"},
      {"1900-01-01", "19700101"}, {"19000101", "19700101"}, {"0000-00-00", "19700101"},
      {"", "19700101"},           {"2025-02-30", "19700101"}, {"14/07/1985", "19700101"},
      {" 2024-02-29 ", "20240229"}, {"1985-07-14 00:00:00", "19700101"}};
  for (const auto& [in, want] : cases) EXPECT_EQ(FormatBirthDate(in), want) << in;
}

// A case chooses its group or relation through its nasabah_id: P9700 gets group 9700 and Ht3 gets
// relation t3. Ids such as X1 are in no map and so show the defaults.
DnMappings Maps() {
  DnMappings m;
  // Regions are keyed in lower case; the source text " Denpasar " is trimmed and lowered before it
  // finds 5171.
  m.kotakab = {{"denpasar", "5171"}, {"0274", "0400"}};
  m.gol_nasabah = {{"P9700", "9700"}, {"E9501", "9501"}, {"E9002", "9002"}, {"P0901", "0901"},
                   {"P874", "0901"},  {"PABC", "ABC"},   {"EABC", "ABC"},   {"E9150", "9150"}};
  m.hub_dgn_bank = {{"Hn", "n"}, {"HT8", "T8"}, {"Ht3", "t3"}, {"HT7", "T7"}};
  m.hub_pihak_terkait = {{"Hn", "10"}};
  m.jenis_identitas = {{"P9700", "PASPOR"}};
  return m;
}

// A row case: the source fields it needs, the columns it decides (by index, NULL as `null`).
struct RowCase {
  const char* what;
  // Fields as the core holds them. Cleaning comes before cutting, so punctuation does not use up
  // the length: the telephone's 20 digits are cut to 15, the entity's number to 30 letters and
  // digits, and the proxy's 26 digits to 25.
  DnSource src;
  // The optional keeps NULL apart from an empty text: an entity's birth date is NULL, while its
  // mother's name is "".
  std::map<size_t, std::optional<std::string>> want;
};
const std::optional<std::string> null;
// These are positions in the row and in kDnColumns, counted from 0, so their order must follow the
// form's columns. A name added or moved in only one place makes the later checks read the wrong
// column.
enum { kDetail, kCif, kNama, kJenisId, kNoId, kIbu, kLahir, kUsaha, kKuasa, kJenisKuasa,
       kNoKuasa, kAlamat, kKota, kWn, kTelp, kFraud, kHub, kPihak, kGol };

// One case per rule: the source fields it needs, the columns it decides.
TEST(ScvDnRules, Rows) {
  const DnMappings maps = Maps();
  // Kind 1 always makes an entity here, while kinds 0 and 2 depend on the group: 9150 of kind 0 is
  // an entity, but 9700 of kind 0 is a person reported as 9002. Debtor group 875 outranks the
  // mapped group: E9501 of kind 0 would be an entity by its 9501, yet becomes a person of 9002. An
  // entity whose group does not fit, such as 9002 or ABC, reports 9519.
  const RowCase cases[] = {
      {"a plain person takes every default",
       {.nasabah_id = "X1", .nama_nasabah = "", .tgllahir = "1900-01-01"},
       {{kDetail, "D"}, {kCif, "X1"}, {kNama, "NAMA"}, {kJenisId, "KTP"}, {kNoId, "000000000000"},
        {kIbu, "IBU KANDUNG"}, {kLahir, "19700101"}, {kUsaha, ""}, {kKuasa, ""}, {kJenisKuasa, ""},
        {kNoKuasa, ""}, {kAlamat, "Alamat Kosong"}, {kKota, "0000"}, {kWn, "WNI"},
        {kTelp, "9999999"}, {kFraud, "1"}, {kHub, "N"}, {kPihak, "20"}, {kGol, "9002"}}},
      {"a person's identity, region and telephone",
       {.nasabah_id = "P9700", .nama_nasabah = "Budi #Santoso", .jenis_debitur = "0",
        .no_id = "34.71-0012", .nama_ibu_kandung = "Sri*", .tgllahir = "1985-07-14",
        .alamat = "JL. MAWAR\x01 NO.5", .kota_kab = " Denpasar ", .telepon = "(0361) 123-456"},
       {{kNama, "Budi Santoso"}, {kJenisId, "PASPOR"}, {kNoId, "34710012"}, {kIbu, "Sri"},
        {kLahir, "19850714"}, {kAlamat, "JL. MAWAR NO.5"}, {kKota, "5171"},
        {kTelp, "0361123456"}, {kGol, "9002"}}},
      {"an id number of a lone 0, a telephone of 20 digits",
       {.nasabah_id = "X2", .no_id = "0", .telepon = "(0274) 5512-3456 7890 1234"},
       {{kNoId, "000000000000"}, {kTelp, "027455123456789"}}},
      {"kind 1 is an entity whatever its group",
       {.nasabah_id = "P9700", .jenis_debitur = "1", .tgllahir = "1985-07-14"},
       {{kJenisId, ""}, {kNoId, ""}, {kIbu, ""}, {kLahir, null}, {kWn, ""},
        {kUsaha, "000000000000"}, {kKuasa, "PENGURUS"}, {kJenisKuasa, "KTP"},
        {kNoKuasa, "000000000000"}, {kGol, "9519"}}},
      {"an entity keeps 9501, its numbers cleaned and cut",
       {.nasabah_id = "E9501", .jenis_debitur = "2",
        .no_id_badan_hukum_usaha = "AHU-1234567890.1234567890.1234567890",
        .nama_lengkap_pemegang_kuasa = "Ir. Made (Direktur)",
        .no_id_pemegang_kuasa = "5171-0123-4567-8901-2345-6789-99"},
       {{kGol, "9501"}, {kUsaha, "AHU123456789012345678901234567"},
        {kKuasa, "Ir. Made (Direktur)"}, {kNoKuasa, "5171012345678901234567899"},
        {kJenisKuasa, "KTP"}}},
      {"an entity of 9002 reports 9519", {.nasabah_id = "E9002", .jenis_debitur = "1"},
       {{kGol, "9519"}, {kLahir, null}}},
      {"an entity of a code without digits reports 9519",
       {.nasabah_id = "EABC", .jenis_debitur = "2"}, {{kGol, "9519"}, {kWn, ""}}},
      {"a person of a code without digits keeps it",
       {.nasabah_id = "PABC", .jenis_debitur = ""}, {{kGol, "ABC"}, {kWn, "WNI"}}},
      {"kind 0 of a 9100–9699 group is an entity",
       {.nasabah_id = "E9150", .jenis_debitur = "0"}, {{kGol, "9150"}, {kWn, ""}}},
      {"0901 of kind 0 becomes 9002", {.nasabah_id = "P0901", .jenis_debitur = ""},
       {{kGol, "9002"}, {kWn, "WNI"}}},
      {"0901 of kind 2 stays 0901, a person by its number",
       {.nasabah_id = "P0901", .jenis_debitur = "2"}, {{kGol, "0901"}, {kWn, "WNI"}}},
      {"kind 0 with debtor group 874 is 9001",
       {.nasabah_id = "P874", .jenis_debitur = "0", .gol_debitur = "874"}, {{kGol, "9001"}}},
      {"kind 0 with debtor group 875 is 9002",
       {.nasabah_id = "E9501", .jenis_debitur = "0", .gol_debitur = "875"},
       {{kGol, "9002"}, {kWn, "WNI"}}},
      {"relation n is N, mapped related party", {.nasabah_id = "Hn"}, {{kHub, "N"}, {kPihak, "10"}}},
      {"relation T8 is N", {.nasabah_id = "HT8"}, {{kHub, "N"}}},
      {"relation t3 is T3", {.nasabah_id = "Ht3"}, {{kHub, "T3"}}},
      {"relation T7 stays", {.nasabah_id = "HT7"}, {{kHub, "T7"}}},
  };
  for (const auto& c : cases) {
    const DnRow row = DnRowOf(c.src, DnKey(c.src.nasabah_id), maps);
    // Only the columns a case names are compared, so a wrong value in another column does not show
    // in that case.
    for (const auto& [col, want] : c.want)
      EXPECT_EQ(row[col], want) << c.what << ": " << kDnColumns[col];
  }
  // A key the mappings do not know takes the defaults: the core id "C-0017#" is looked up as
  // "C-0017" (group 9002 of kind 2: a person).
  DnMappings byRaw;
  // The maps are filled under the uncleaned id on purpose. A lookup by that id would find group
  // 9501 and relation T1 and make an entity; the expected 9002, WNI and N show that the lookups go
  // by the cleaned key passed as the second argument.
  byRaw.gol_nasabah = {{"C-0017#", "9501"}};
  byRaw.hub_dgn_bank = {{"C-0017#", "T1"}};
  const DnRow row = DnRowOf({.nasabah_id = "C-0017#", .jenis_debitur = "2"}, "C-0017", byRaw);
  EXPECT_EQ(row[kCif], "C-0017");
  EXPECT_EQ(row[kGol], "9002");
  EXPECT_EQ(row[kWn], "WNI");
  EXPECT_EQ(row[kHub], "N");
}

// A joint holder the update step adds: its own rules where they differ from the form's.
TEST(ScvJointHolderRules, Rows) {
  // The same mappings as for the form, so a different result for the same id comes from the joint
  // holder's rules and not from the data.
  const DnMappings maps = Maps();
  // Turns the proxy's identity text into its code. The key is in lower case, and " Paspor " finds
  // it after trimming and lowering; an entity without such a text gets KTP.
  const utils::RefMappingManager::CodeMap identity_values = {{"paspor", "PASPOR"}};
  // Several inputs repeat those of the form's cases with another outcome. P9700 of kind 0 and
  // P0901 of kind 2 are persons there and entities here. Relation t3 keeps its case and T8 is not
  // turned into N. A missing birth date gives 19000101 instead of 19700101, and 19850714 without
  // dashes counts as missing. A person's business fields are NULL here, not empty.
  const RowCase cases[] = {
      {"a plain person takes every default, its business fields NULL",
       {.nasabah_id = "X1", .tgllahir = "1900-01-01"},
       {{kDetail, "D"}, {kCif, "X1"}, {kNama, "NAMA"}, {kJenisId, "KTP"}, {kNoId, "000000000000"},
        {kIbu, "IBU KANDUNG"}, {kLahir, "19000101"}, {kUsaha, null}, {kKuasa, null},
        {kJenisKuasa, ""}, {kNoKuasa, ""}, {kAlamat, "Alamat Kosong"}, {kKota, "0000"},
        {kWn, "WNI"}, {kTelp, "9999999"}, {kFraud, "1"}, {kHub, "N"}, {kPihak, "20"},
        {kGol, "9002"}}},
      {"identity number and telephone as read, not cleaned nor cut",
       {.nasabah_id = "X2", .no_id = "34.71-0012", .tgllahir = "1985-07-14",
        .kota_kab = " Denpasar ", .telepon = "(0274) 5512-3456 7890"},
       {{kNoId, "34.71-0012"}, {kLahir, "19850714"}, {kKota, "5171"},
        {kTelp, "(0274) 5512-3456 7890"}}},
      {"the core's stand-in date and a non-date give 1900-01-01",
       {.nasabah_id = "X3", .tgllahir = "1899-12-30"}, {{kLahir, "19000101"}}},
      {"a date without dashes is no date here", {.nasabah_id = "X4", .tgllahir = "19850714"},
       {{kLahir, "19000101"}}},
      {"group 9700 makes an entity reporting 9519",
       {.nasabah_id = "P9700", .jenis_debitur = "0", .jenis_id_pemegang_kuasa = " Paspor "},
       {{kGol, "9519"}, {kLahir, null}, {kWn, ""}, {kJenisKuasa, "PASPOR"},
        {kUsaha, "000000000000"}, {kKuasa, "PENGURUS"}}},
      {"group 9002 of an empty kind is a person", {.nasabah_id = "E9002", .jenis_debitur = ""},
       {{kGol, "9002"}, {kWn, "WNI"}}},
      {"0901 stays 0901 for a person", {.nasabah_id = "P0901"}, {{kGol, "0901"}}},
      {"kind 2 is an entity whatever its group", {.nasabah_id = "P0901", .jenis_debitur = "2"},
       {{kGol, "9519"}, {kWn, ""}, {kJenisKuasa, "KTP"}}},
      {"relations as stored", {.nasabah_id = "Ht3"}, {{kHub, "t3"}}},
      {"relation T8 kept", {.nasabah_id = "HT8"}, {{kHub, "T8"}}},
  };
  for (const auto& c : cases) {
    const DnRow row = JointHolderRowOf(c.src, DnKey(c.src.nasabah_id), maps, identity_values);
    for (const auto& [col, want] : c.want)
      EXPECT_EQ(row[col], want) << c.what << ": " << kDnColumns[col];
  }
}

}  // namespace
}  // namespace rovalt::scv
