/*
 * Checks the list of OBOX forms and the table names built from it, without a database. Lookups by
 * job code and by regulator code must lead to the same entry of that list. A report's table names
 * are its prefix followed by a template name, which is why the last test pins what a prefix may
 * contain and how long it may be.
 */
#include "modules/obox/obox_forms.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace rovalt::obox {
namespace {

TEST(OboxForms, ElevenFormsEachFoundByJobAndRegulatorCode) {
  ASSERT_EQ(Forms().size(), 11u);
  // A set drops duplicates, so two forms sharing a template would leave fewer than eleven names.
  std::set<std::string> tables;
  for (const auto& f : Forms()) {
    // Addresses are compared: the lookups return the entry itself, not a copy.
    EXPECT_EQ(FindByCode(f.code), &f);
    EXPECT_EQ(FindByFormOjk(f.form_ojk), &f);
    EXPECT_EQ(FindByFormOjk(f.form), &f) << "the code without -A counts as the form";
    tables.insert(std::string(f.tmpl));
  }
  EXPECT_EQ(tables.size(), 11u);
  EXPECT_EQ(FindByCode("CR006"), FindByCode("cr006"));
  EXPECT_EQ(FindByFormOjk("cr006-a"), FindByCode("cr006"));
  EXPECT_EQ(FindByCode("updatedata"), nullptr) << "the closing step owns no table";
  EXPECT_EQ(FindByCode("cr010"), nullptr);
}

TEST(OboxForms, TableNamesOfAReport) {
  const ObxForm& cr006 = *FindByCode("cr006");
  EXPECT_EQ(WorkTable("20251231_0", cr006), "20251231_0_obx_cr_006");
  EXPECT_EQ(SecondTable("20251231_0", cr006), "20251231_0_obx_cr_006_temp");
  EXPECT_EQ(SecondTable("20251231_0", *FindByCode("lq005")), "");
  EXPECT_EQ(SecondTable("20251231_0", *FindByCode("op001")), "20251231_0_obx_op_001_agg");
  EXPECT_EQ(UnstructuredTable("20251231_0"), "20251231_0_obx_unstructured");
  const auto all = ReportTables("20251231_0");
  // Twelve names for eleven forms, with the attachment table last.
  ASSERT_EQ(all.size(), 12u);
  EXPECT_EQ(all.front(), "20251231_0_obx_cr_006");
  EXPECT_EQ(all.back(), "20251231_0_obx_unstructured");
}

TEST(OboxForms, PrefixRule) {
  struct Case {
    // MariaDB takes table names of at most 64 characters; a prefix of 48 would give 65.
    std::string prefix;
    bool ok;
  } cases[] = {
      {"20251231_0", true},
      {"abc_DEF_123", true},
      {"", false},
      {"2025-12-31", false},
      {"x` DROP", false},
      {"20251231_0;", false},
      {"caf\xc3\xa9", false},
      {std::string(47, 'a'), true},  // <prefix>_obx_unstructured is then 64 characters
      {std::string(48, 'a'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidPrefix(c.prefix), c.ok) << c.prefix;
}

}  // namespace
}  // namespace rovalt::obox
