// The field texts of the upload files and the per-form line rules, case by case.

#include "modules/scv/scv_txt_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace rovalt::scv::txt {
namespace {

// Checks the text rules of the upload files directly, with no server or database. The tests go
// from small to large: single values through formatByType, then the person test and the identity
// digits, then whole lines in which LineFormatter applies such rules column by column. Expected
// texts are written out by hand, so a changed rule shows up as a plain difference in a field or a
// line.
struct FieldCase {
  // A default-made Cell is NULL and differs from an empty string: as a number, NULL gives an empty
  // field but "" gives 0.
  Cell value;
  std::string type, want;
};

TEST(ScvTxtFormat, FieldsByType) {
  const Cell null;
  // Several values guard against a shortcut. 2.675 has no exact binary form and lies just below
  // it, so rounding a double could give 2.67 instead of 2.68. The twenty nines exceed 64-bit
  // integers, and -0.4 must not become -0. Plain text loses a .00 ending only when the rest is a
  // number, so 7.50 and A.00 stay. The NUL case needs its explicit length 3, or the string would
  // end after the a.
  const std::vector<FieldCase> cases = {
      // text
      {null, "string", ""},
      {"A|B  C", "string", "A B C"},
      {"  Nama\r\n\tdua   baris ", "string", "Nama dua baris"},
      {std::string("a\0b", 3), "string", "ab"},
      {"1500000.00", "string", "1500000"},
      {"-7.00", "string", "-7"},
      {"7.50", "string", "7.50"},
      {"A.00", "string", "A.00"},
      {"|", "string", ""},
      {"ÄÖ ü", "string", "ÄÖ ü"},
      // whole numbers, rounded half away from zero on the decimal digits
      {"12.5", "number", "13"},
      {"12.49", "number", "12"},
      {"-12.5", "number", "-13"},
      {"-0.4", "number", "0"},
      {"1500000.00", "number", "1500000"},
      {"1.50", "number", "2"},
      {"99999999999999999999.5", "number", "100000000000000000000"},
      {" 42 ", "number", "42"},
      {"1.5e3", "number", "1500"},
      {"abc", "number", "0"},
      {"", "number", "0"},
      {null, "number", ""},
      // two decimals
      {"4.5", "decimal", "4.50"},
      {"4.255", "decimal", "4.26"},
      {"-4.255", "decimal", "-4.26"},
      {"2.675", "decimal", "2.68"},
      {"1,234.5", "decimal", "1234.50"},
      {"x", "decimal", "0.00"},
      {"-0.001", "decimal", "0.00"},
      {"4.255", "decimalkoma", "4,26"},
      // dates
      {"2025-12-31", "date", "20251231"},
      {"2025-12-31 10:11:12", "date", "20251231"},
      {"20251231", "date", "20251231"},
      {" 2025-01-05 ", "date", "20250105"},
      {"1900-01-01", "date", ""},
      {"19000101", "date", ""},
      {"1899-12-30", "date", ""},
      {"0001-01-01", "date", ""},
      {"0000-00-00", "date", ""},
      {"1901-01-01", "date", "19010101"},
      {"2025-1-5", "date", ""},
      {"31/12/2025", "date", ""},
      {"", "date", ""},
      {null, "date", ""},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.type + " " + c.value.value_or("<null>"));
    EXPECT_EQ(formatByType(c.value, c.type), c.want);
  }
}

TEST(ScvTxtFormat, PersonGroupsAndIdentityNumbers) {
  struct Group {
    Cell group;
    bool person;
  };
  // No group, zeros alone and text without digits all count as a person. G-9001 passes through its
  // digits, while 90011 shows that the whole number must match and not just its beginning.
  const std::vector<Group> groups = {
      {Cell(), true},   {"", true},       {"0", true},      {"0000", true}, {"9001", true},
      {"9002", true},   {"9700", true},   {"G-9001", true}, {"abc", true},  {"0010", false},
      {"2100", false},  {"9003", false},  {"90011", false},
  };
  for (const Group& g : groups)
    EXPECT_EQ(IsPersonGroup(g.group), g.person) << g.group.value_or("<null>");
  EXPECT_EQ(IdentityDigits("12.345-678"), "12345678");
  EXPECT_EQ(IdentityDigits("AB 12"), "AB12");
  // A zero, or nothing left once the separators are gone, becomes twelve zeros; letters are kept,
  // as in AB12.
  EXPECT_EQ(IdentityDigits("0"), "000000000000");
  EXPECT_EQ(IdentityDigits(" -. "), "000000000000");
}

// A line of a form from the cells named, every other registry column NULL.
std::string Line(const std::string& form, const std::vector<std::pair<std::string, Cell>>& set) {
  // An unknown form code throws here, while a cell name that matches no column is silently
  // ignored, so a misspelt name shows only in the resulting line.
  const tablemap::TableDef& def = tablemap::ScvTableRegistry().at(form);
  // Sized once and never grown, because cells keeps pointers into it that a reallocation would
  // leave dangling.
  std::vector<Cell> values(def.Columns.size());
  std::vector<const Cell*> cells(def.Columns.size(), nullptr);
  for (size_t i = 0; i < def.Columns.size(); ++i)
    for (const auto& [name, v] : set)
      if (def.Columns[i].Name == name) {
        // A column named with an empty Cell gets a pointer to that empty Cell, while an unnamed
        // one stays nullptr. The formatter thus meets NULL in both shapes, as with tgl_lahir in
        // the person below.
        values[i] = v;
        cells[i] = &values[i];
      }
  std::string out;
  LineFormatter(form, def).Append(cells, out);
  return out;
}

TEST(ScvTxtFormat, LinesOfEachForm) {
  // Fills the person's fields and the entity's fields at once, so each kind of line must blank
  // what belongs to the other. A person drops the business id and proxy fields; an entity drops
  // the identity, mother's name, birth date and citizenship.
  const std::vector<std::pair<std::string, Cell>> person = {
      {"detail", "X"},          {"cif", "C1"},
      {"nama", "Ani  Budi"},    {"jenis_id", "1"},
      {"no_identitas", "12.345-678"},
      {"nama_ibu_kandung", "Ibu"}, {"tgl_lahir", Cell()},
      {"no_id_usaha", "NPWP9"},    {"nama_pemegang_kuasa", "Kuasa"},
      {"jenis_id_pemegang_kuasa", "2"}, {"no_id_pemegang_kuasa", "77"},
      {"kewarganegaraan", "ID"},  {"gol_nasabah", "9001"},
  };
  struct Case {
    std::string name, form;
    std::vector<std::pair<std::string, Cell>> cells;
    std::string want;
  };
  // Works on its own copy, so the shared person stays unchanged between cases. It replaces only
  // names already present; a new name would have no effect.
  auto with = [](std::vector<std::pair<std::string, Cell>> base, const std::string& name,
                 Cell v) {
    for (auto& [n, c] : base)
      if (n == name) c = std::move(v);
    return base;
  };
  // An absent identity number and a zero one differ for a person: NULL stays empty, "0" becomes
  // twelve zeros. An entity's missing business id does become twelve zeros. In the joint deposit,
  // lower-case dep still gets its accrual date and is written as stored.
  const std::vector<Case> cases = {
      {"person", "DN", person, "D|C1|Ani Budi|1|12345678|Ibu|19700101|||||||ID|||||9001"},
      {"person without identity", "DN", with(person, "no_identitas", Cell()),
       "D|C1|Ani Budi|1||Ibu|19700101|||||||ID|||||9001"},
      {"person of identity 0", "DN", with(with(person, "no_identitas", "0"), "tgl_lahir", "1980-02-03"),
       "D|C1|Ani Budi|1|000000000000|Ibu|19800203|||||||ID|||||9001"},
      // The person test reads the digits: "0010" is an entity, whatever DN itself decided.
      {"entity", "DN", with(with(person, "gol_nasabah", "0010"), "no_id_usaha", Cell()),
       "D|C1|Ani Budi|||||000000000000|Kuasa|2|77||||||||0010"},
      {"entity with business id", "DN", with(person, "gol_nasabah", "2100"),
       "D|C1|Ani Budi|||||NPWP9|Kuasa|2|77||||||||2100"},
      {"liability", "DK",
       {{"cif", "C1"}, {"no_rekening", "K1"}, {"plafon", "1500000.00"}, {"baki_debet", "12.5"},
        {"tgl_mulai", "1900-01-01"}, {"tgl_jt", "2026-01-31"}},
       "D|C1|K1|||1500000|13|||||20260131|"},
      {"savings", "DSN",
       {{"klasifikasi_rekening", "I"}, {"jml_pemilik", "2"}, {"jenis_simpanan", "TAB"},
        {"cashback", "1.50"}, {"tingkat_bunga", "4.5"}, {"tgl_accrual_terakhir", "2025-12-31"}},
       "D|I|||TAB|||||4.50|2||||||||"},
      {"joint time deposit", "DSN",
       {{"klasifikasi_rekening", "J"}, {"jml_pemilik", "2"}, {"jenis_simpanan", "dep"},
        {"tgl_accrual_terakhir", "2025-12-31"}},
       "D|J|2||dep|||||||||||||20251231|"},
      {"joint share", "DSJ", {{"cif", "C2"}, {"no_rekening", "R|9"}, {"persen_kepemilikan", "12.50"}},
       "D|C2|R 9|13"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = Line(c.form, c.cells);
    EXPECT_EQ(line, c.want);
    // Ties the field count to the registry's columns: 19 fields need 18 separators. A separator
    // let through from a value, such as R|9, would add a field.
    EXPECT_EQ(std::count(line.begin(), line.end(), '|') + 1,
              static_cast<long>(tablemap::ScvTableRegistry().at(c.form).Columns.size()));
  }
}

}  // namespace
}  // namespace rovalt::scv::txt
