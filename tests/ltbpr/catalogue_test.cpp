// The form catalogue against the shared registry of text records, and the identifier rules the
// statements rely on.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "modules/ltbpr/ltbpr_catalogue.h"
#include "pkg/tablemap/table_map.h"

namespace rovalt::ltbpr {
namespace {

TEST(LtbprCatalogue, TwentyTwoTextFormsCarryTheRegistrysRecordAndSevenPdfFormsNone) {
  // Sets drop duplicates, so a size of 29 at the end proves that no form name, template or code
  // occurs twice.
  std::set<std::string> names, templates, codes;
  int text = 0, pdf = 0;
  for (const LtbprForm& f : kForms) {
    SCOPED_TRACE(std::string(f.tmpl));
    names.insert(std::string(f.form_name));
    templates.insert(std::string(f.tmpl));
    codes.insert(std::string(f.code));
    EXPECT_EQ(f.tmpl, "ltbpr_" + std::string(f.code));
    // Addresses are compared: a lookup must return the entry of kForms itself, not a copy or
    // another entry.
    EXPECT_EQ(FormByName(f.form_name), &f);
    EXPECT_EQ(FormByTemplate(f.tmpl), &f);
    EXPECT_EQ(IsPdfOnly(f.tmpl), f.pdf);
    // A form either is a PDF form or has a text record, never both and never neither.
    EXPECT_EQ(TextRecord(f.tmpl) != nullptr, !f.pdf);
    EXPECT_EQ(f.code.size(), f.code == "A05072" ? 6u : 5u);
    (f.pdf ? pdf : text)++;
  }
  EXPECT_EQ(text, 22);
  EXPECT_EQ(pdf, 7);
  EXPECT_EQ(names.size(), 29u);
  EXPECT_EQ(templates.size(), 29u);
  EXPECT_EQ(codes.size(), 29u);
  // Equal counts and a form for each registry key close the check in the other direction: no
  // record exists without its form.
  EXPECT_EQ(tablemap::LtbprTableRegistry().size(), 22u);
  for (const auto& [key, def] : tablemap::LtbprTableRegistry()) EXPECT_NE(FormByTemplate(key), nullptr) << key;
  EXPECT_EQ(kForms.front().tmpl, "ltbpr_A0301");
  EXPECT_EQ(kForms.back().tmpl, "ltbpr_F0000");
}

TEST(LtbprCatalogue, LookupsAndRecordsCaseTable) {
  struct Case {
    std::string form_name, tmpl;  // "" tmpl: no such form
    size_t fields;                // 0: a PDF form
    std::string first_typed;      // the first field whose type is not "string", "name:type"
  };
  // Names match in full and by case: FORMA0301 finds nothing, nor does forma0507, which is only
  // the beginning of forma05072.
  const std::vector<Case> cases = {
      {"forma0301", "ltbpr_A0301", 13, "tgl_perubahan_anggaran:date"},
      {"forma05072", "ltbpr_A05072", 8, "tanggal_pelaksanaan:date"},
      {"forme0500", "ltbpr_E0500", 6, "jml_direksi:number"},
      {"forme0600", "ltbpr_E0600", 3, "perbandingan:decimal"},
      {"forme1000", "ltbpr_E1000", 11, "nilai_transaksi:number"},
      {"forme1100", "ltbpr_E1100", 7, "tanggal_pelaksanaan:date"},
      {"formc0100", "ltbpr_C0100", 0, ""},
      {"formf0000", "ltbpr_F0000", 0, ""},
      {"forma0506x", "", 0, ""},
      {"FORMA0301", "", 0, ""},
      {"forma0507", "", 0, ""},
      {"formz9999", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form_name);
    const LtbprForm* f = FormByName(c.form_name);
    ASSERT_EQ(f != nullptr, !c.tmpl.empty());
    // An unknown name ends here, as there is no form to read; the PDF forms end at the next
    // continue, as they have no record.
    if (!f) continue;
    EXPECT_EQ(f->tmpl, c.tmpl);
    const tablemap::TableDef* rec = TextRecord(f->tmpl);
    ASSERT_EQ(rec != nullptr, c.fields > 0);
    if (!rec) continue;
    EXPECT_EQ(rec->Columns.size(), c.fields);
    EXPECT_EQ(rec->Columns[0].Name, "flag_detail");
    EXPECT_EQ(rec->Columns[1].Name, "kode_komponen");
    // The loop stops at the first column that is not a string, so both its name and its place
    // among the columns matter; E0600 gives perbandingan:decimal.
    std::string typed;
    for (const auto& col : rec->Columns)
      if (col.Type != tablemap::kTypeString) {
        typed = col.Name + ":" + col.Type;
        break;
      }
    EXPECT_EQ(typed, c.first_typed);
  }
  // The deed date of A0301 travels as stored text, the three others as dates.
  const auto* a0301 = TextRecord("ltbpr_A0301");
  ASSERT_NE(a0301, nullptr);
  EXPECT_EQ(a0301->Columns[3].Name, "tgl_akta_pendirian");
  EXPECT_EQ(a0301->Columns[3].Type, tablemap::kTypeString);
  EXPECT_EQ(WorkingTable("202412_0", "ltbpr_E0500"), "202412_0_ltbpr_E0500");
}

TEST(LtbprCatalogue, IdentifierRulesCaseTable) {
  struct Case {
    std::string text;
    bool prefix, periode;
  };
  // A prefix is 1 to 40 letters, digits or underscores, so 40 characters pass and 41 do not. A
  // periode is exactly six digits: 20251a is a valid prefix but no periode.
  const std::vector<Case> cases = {
      {"202512_0", true, false},   {"202512", true, true},     {"abc_XYZ_09", true, false},
      {"", false, false},          {"x`y", false, false},      {"2025-12", false, false},
      {"202512_0;", false, false}, {"20251", true, false},     {"2025123", true, false},
      {std::string(40, 'a'), true, false}, {std::string(41, 'a'), false, false},
      {"2025 12", false, false},   {"20251a", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsValidPrefix(c.text), c.prefix);
    EXPECT_EQ(IsValidPeriode(c.text), c.periode);
  }
  struct Prev {
    std::string prefix;
    std::optional<std::string> previous;
  };
  // The year goes down by one and the month stays, 202506_0 to 202406, and what follows the six
  // digits is dropped. Fewer than six digits, or letters among them, give no value.
  const std::vector<Prev> previous = {
      {"202512_0", "202412"}, {"202412_0", "202312"}, {"202506_0", "202406"},
      {"20251", std::nullopt}, {"abcd12_0", std::nullopt}, {"", std::nullopt},
  };
  for (const Prev& p : previous) EXPECT_EQ(PreviousYearPeriode(p.prefix), p.previous) << p.prefix;
}

}  // namespace
}  // namespace rovalt::ltbpr
