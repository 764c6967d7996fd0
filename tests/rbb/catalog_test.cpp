// The form catalogues, the narrative lists, the shared sets and the master tables' statements.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

#include "modules/rbb/rbb_catalog.h"

namespace rovalt::testing {
namespace {

using namespace rovalt::rbb;

// Addresses are compared, not contents, because FormsFor hands out the shared list itself. Report
// codes match in any case, and an unknown or empty one falls back to the plan's catalogue.
TEST(RbbCatalog, CataloguesHoldTheirFormsInOrder) {
  ASSERT_EQ(RbbForms().size(), 21u);
  ASSERT_EQ(RebForms().size(), 3u);
  EXPECT_EQ(RbbForms().front().code, "0100");
  EXPECT_EQ(RbbForms()[11].code, "0810");
  EXPECT_EQ(RbbForms().back().code, "9901");
  EXPECT_EQ(RebForms()[1].table_name, "reb_0200");
  EXPECT_EQ(&FormsFor("rebprk27"), &RebForms());
  EXPECT_EQ(&FormsFor("XYZ"), &RbbForms());
  EXPECT_EQ(&FormsFor(""), &RbbForms());
  EXPECT_EQ(&FormsFor(" REBPRK27"), &RbbForms());  // not trimmed here
  for (const auto* list : {&RbbForms(), &RebForms()})
    for (const auto& f : *list) {
      // A column and its label belong together by position, so the two lists must have equal
      // length.
      EXPECT_EQ(f.columns.size(), f.labels.size()) << f.code;
      EXPECT_EQ(f.columns.front(), "id") << f.code;
      EXPECT_EQ(f.has_footer, !f.footer_label.empty()) << f.code;
      EXPECT_EQ(f.is_pdf, IsPdfFormTable(f.table_name)) << f.code;
      // A form added to a catalogue also needs a table statement, or this check fails.
      EXPECT_FALSE(MasterTableDdl(f.table_name).empty()) << f.code;
    }
}

TEST(RbbCatalog, FormJsonLeavesOutEmptyFootersAndLimits) {
  // The lookup returns a pointer that is null for an unknown code; it is dereferenced here because
  // the code is known to exist.
  const auto f0310 = FormMetaJson(*GetRbbFormMeta("0310"));
  EXPECT_EQ(f0310["footerLabel"], "Alasan/Pertimbangan");
  EXPECT_FALSE(f0310.contains("footerF02Label"));
  EXPECT_EQ(f0310["txtCols"], nlohmann::ordered_json::parse(
                                  R"(["flag_detail","sandi","saldo_nov","proyeksi_des_prev",
                                      "proyeksi_jun","proyeksi_des","proyeksi_des_next1",
                                      "proyeksi_des_next2"])"));
  const auto f0100 = FormMetaJson(*GetRbbFormMeta("0100"));
  EXPECT_FALSE(f0100.contains("footerLabel"));
  EXPECT_FALSE(f0100.contains("maxRows"));
  EXPECT_EQ(f0100["isNarrative"], true);
  const auto f0610 = FormMetaJson(*GetRbbFormMeta("0610"));
  EXPECT_EQ(f0610["maxRows"], 5);
  EXPECT_EQ(f0610["footerF02Label"], "Strategi");
  EXPECT_EQ(f0610["hasF02"], true);
  for (const auto* list : {&RbbForms(), &RebForms()})
    for (const auto& f : *list)
      if (f.is_pdf) {
        // For PDF forms the key is present with a null value, unlike the footer and row-limit
        // fields, which are left out altogether.
        EXPECT_TRUE(FormMetaJson(f)["txtCols"].is_null()) << f.code;
      }
  const auto f0630 = FormMetaJson(*GetRbbFormMeta("0630"));
  EXPECT_EQ(f0630["txtCols"].size(), 8u);
  std::string keys;
  // Walks the keys in insertion order. Form 0610 is used because it has both footers and a row
  // limit, so the optional keys show up as well.
  for (const auto& [k, v] : f0610.items()) keys += k + ",";
  EXPECT_EQ(keys,
            "code,name,tableName,isPdf,isNarrative,hasFooter,hasF02,footerLabel,footerF02Label,"
            "maxRows,columns,labels,txtCols,");
}

TEST(RbbCatalog, FormLookups) {
  // The argument may be a code or a table name, with blanks and in any case: "  RBB_0610 " gives
  // 0610. Only the plan's catalogue is searched, so reb_0200 is not found although 0200 is.
  struct Case {
    const char* arg;
    const char* code;  // nullptr: not found
  } cases[] = {{"  RBB_0610 ", "0610"}, {"reb_0200", nullptr}, {"0200", "0200"},
               {"rbb_footer", nullptr}, {"", nullptr},        {"9901", "9901"}};
  for (const auto& c : cases) {
    const FormMeta* f = GetRbbFormMeta(c.arg);
    EXPECT_EQ(f ? f->code : std::string("<none>"), c.code ? c.code : "<none>") << c.arg;
  }
  ASSERT_NE(FindForm("REBPRK27", " 0210 "), nullptr);
  // Code 0210 exists in the realisation report alone, just as 0310 exists in the plan alone. The
  // report code decides which catalogue is searched.
  EXPECT_EQ(FindForm("REBPRK27", "0210")->table_name, "reb_0210");
  EXPECT_EQ(FindForm("REBPRK27", "0310"), nullptr);
  EXPECT_EQ(FindForm("RBBPRK27", "0210"), nullptr);
  EXPECT_EQ(FindForm("", "0200")->table_name, "rbb_0200");
}

TEST(RbbCatalog, NarrativeLists) {
  // Form 0200 has a different narrative list in each report, 15 entries against 7, so the form
  // code alone does not identify the list.
  EXPECT_EQ(getNarrativeMetaSlice("REBPRK27", "0200").size(), 15u);
  EXPECT_EQ(getNarrativeMetaSlice(" rebprk27 ", " 0200 ").size(), 15u);
  EXPECT_EQ(getNarrativeMetaSlice("RBBPRK27", "0200").size(), 7u);
  EXPECT_EQ(getNarrativeMetaSlice("REBPRK27", "0100").size(), 10u);
  EXPECT_EQ(getNarrativeMetaSlice("RBBPRK27", "0500").size(), 2u);
  // A form without narrative gives an empty list, not an error.
  EXPECT_TRUE(getNarrativeMetaSlice("RBBPRK27", "0310").empty());
  // List order, not code order.
  EXPECT_EQ(Narrative0100()[4].sandi, "0135");
  EXPECT_EQ(Narrative0100()[6].sandi, "0131");
  const auto j = NarrativeJson(Narrative0200().back());
  EXPECT_EQ(j["optional"], true);
  EXPECT_EQ(j["multi"], true);
  const auto j0 = NarrativeJson(Narrative0100().front());
  // The optional flag is written only when it is set; a reader must take a missing key as false.
  EXPECT_FALSE(j0.contains("optional"));
  EXPECT_EQ(j0["section"], "Visi & Misi");
}

TEST(RbbCatalog, SharedSets) {
  ASSERT_EQ(RatioRowSandi0400().size(), 25u);
  EXPECT_EQ(RatioRowSandi0400().front(), "0421110");
  EXPECT_EQ(RatioRowSandi0400().back(), "0422400");
  // The lookups of sandi ignore outer blanks, here and for the projection rows below.
  EXPECT_TRUE(IsRatioRowSandi0400(" 0402917 "));
  EXPECT_FALSE(IsRatioRowSandi0400("0402918"));
  EXPECT_TRUE(IsProjectionSkipSandi("3105020000"));
  EXPECT_TRUE(IsProjectionSkipSandi("4000000000 "));
  EXPECT_FALSE(IsProjectionSkipSandi("1100000000"));
  EXPECT_TRUE(IsRefCodedColumn("kantor_induk"));
  EXPECT_FALSE(IsRefCodedColumn("alamat_lengkap"));
  EXPECT_TRUE(IsPdfFormTable("reb_0210"));
  EXPECT_FALSE(IsPdfFormTable("reb_0200"));
}

TEST(RbbCatalog, MasterTablesAndStatements) {
  // The 21 forms of the plan plus rbb_footer, which is no form of its own and comes last.
  ASSERT_EQ(RbbMasterTables().size(), 22u);
  ASSERT_EQ(RebMasterTables().size(), 3u);
  EXPECT_EQ(RbbMasterTables().back(), "rbb_footer");
  EXPECT_EQ(&MasterTablesFor("RebPrk27"), &RebMasterTables());
  for (const auto* list : {&RbbMasterTables(), &RebMasterTables()})
    for (const auto& t : *list) {
      const std::string ddl = MasterTableDdl(t);
      // rfind with position 0 tests for a prefix without searching the rest of the statement.
      EXPECT_EQ(ddl.rfind("CREATE TABLE IF NOT EXISTS `" + t + "` (id INT AUTO_INCREMENT PRIMARY KEY, ", 0), 0u) << t;
      EXPECT_NE(ddl.find(") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"), std::string::npos) << t;
    }
  // An unknown table name gives an empty string, so a caller has to check before executing the
  // result.
  EXPECT_EQ(MasterTableDdl("rbb_9999"), "");
  EXPECT_NE(MasterTableDdl("rbb_footer").find("UNIQUE KEY uk_kode_flag (kode_form, flag_footer)"),
            std::string::npos);
  // The last projection column defaults to 0 in 0700 but to NULL in 0310. In 0310 a value never
  // entered therefore stays distinct from a zero.
  EXPECT_NE(MasterTableDdl("rbb_0700").find("proyeksi_des_next2 DECIMAL(20,2) DEFAULT 0"),
            std::string::npos);
  EXPECT_NE(MasterTableDdl("rbb_0310").find("proyeksi_des_next2 DECIMAL(20,2) DEFAULT NULL"),
            std::string::npos);
}


TEST(RbbCatalog, SeedStatementsAndRows) {
  const auto seeds = GetMasterSeedQueriesByTable();
  struct Case {
    const char* table;
    size_t statements;
    // Zero for the narrative forms: they have seed statements but no entries in MasterRows.
    size_t rows;  // MasterRows
  } cases[] = {{"rbb_0100", 10, 0}, {"rbb_0200", 7, 0},   {"rbb_0500", 2, 0},  {"reb_0200", 15, 0},
               {"rbb_0310", 55, 55}, {"rbb_0320", 97, 97}, {"rbb_0330", 17, 17}, {"rbb_0400", 75, 75},
               {"rbb_0620", 7, 7},   {"rbb_0630", 5, 5}};
  // With the lookups below, the equal size proves that no table outside this list is seeded.
  EXPECT_EQ(seeds.size(), std::size(cases));
  for (const auto& c : cases) {
    // Stops the test before at(), which would throw on a missing table.
    ASSERT_TRUE(seeds.count(c.table)) << c.table;
    EXPECT_EQ(seeds.at(c.table).size(), c.statements) << c.table;
    EXPECT_EQ(MasterRows(c.table).size(), c.rows) << c.table;
    for (const auto& q : seeds.at(c.table))
      EXPECT_EQ(q.rfind(std::string("INSERT INTO ") + c.table + " (", 0), 0u) << q;
  }
  EXPECT_TRUE(MasterRows("rbb_0610").empty());
  EXPECT_EQ(seeds.at("rbb_0100").front(),
            "INSERT INTO rbb_0100 (flag_detail, sandi, uraian) VALUES ('D01', '0111', '')");
  // The two last projection columns are not part of the statement, so they take the NULL default.
  // The double blank in the label belongs to the stored text.
  EXPECT_EQ(seeds.at("rbb_0310").back(),
            "INSERT INTO rbb_0310 (flag_detail, pos_pos, plus_minus, sandi, saldo_nov, "
            "proyeksi_des_prev, proyeksi_jun, proyeksi_des) VALUES ('D01', "
            "'TOTAL LIABILITAS DAN  EKUITAS', '+', '4000000000', 0, 0, 0, 0)");
  EXPECT_EQ(MasterRows("rbb_0310").front().label, "Kas dalam Rupiah");
  // The next to last of the 55 rows; its sign column holds "+/-", while the last row of 0620
  // further down has none.
  EXPECT_EQ(MasterRows("rbb_0310")[53].label, "TOTAL  EKUITAS");
  EXPECT_EQ(MasterRows("rbb_0310")[53].plus_minus, "+/-");
  EXPECT_EQ(MasterRows("rbb_0620").back().sandi, "0620");
  EXPECT_EQ(MasterRows("rbb_0620").back().plus_minus, "");
  EXPECT_EQ(MasterRows("rbb_0630")[3].label, "Selain Usaha Mikro, Kecil, dan Menengah");
  // Pins which of two similar codes is seeded: 0441242 is a row of form 0400 and 0421242 is not.
  bool has_0441242 = false, has_0421242 = false;
  for (const auto& r : MasterRows("rbb_0400")) {
    has_0441242 |= r.sandi == "0441242";
    has_0421242 |= r.sandi == "0421242";
  }
  EXPECT_TRUE(has_0441242);
  EXPECT_FALSE(has_0421242);
  // Every ratio row is a seeded row of 0400, and codes are unique within each form.
  for (const auto& s : RatioRowSandi0400()) {
    bool found = false;
    for (const auto& r : MasterRows("rbb_0400")) found |= r.sandi == s;
    EXPECT_TRUE(found) << s;
  }
  for (const char* t : {"rbb_0310", "rbb_0320", "rbb_0330", "rbb_0400", "rbb_0620", "rbb_0630"}) {
    std::set<std::string> codes;
    // insert reports false for a code already in the set. Rows are addressed by sandi, so a
    // duplicate would make one update hit two rows.
    for (const auto& r : MasterRows(t)) EXPECT_TRUE(codes.insert(r.sandi).second) << t << " " << r.sandi;
  }
}

}  // namespace
}  // namespace rovalt::testing
