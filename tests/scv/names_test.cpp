// The name rules every SCV table name passes: prefix and period shapes, the previous period,
// the report name's parts, and the forms in their fixed order.
#include <gtest/gtest.h>

#include <string>

#include "modules/scv/scv_names.h"
#include "modules/scv/scv_service.h"

namespace rovalt::scv {
namespace {

// Each text is checked by both validators, so the table also shows that the two shapes exclude
// each other: 202512 passes only as a period, 202512_0 only as a prefix.
TEST(ScvNames, PrefixPeriodAndPreviousPeriod) {
  struct Case {
    std::string text;
    bool periode, prefix;
  };
  // Month 00 and 13 fail, as do a suffix past 3, a wrong separator and a trailing semicolon. The
  // whole text has to match, because a prefix becomes part of a table name.
  for (const Case& c : std::vector<Case>{{"202512", true, false},   {"202500", false, false},
                                         {"202513", false, false},  {"2025-1", false, false},
                                         {"202512_0", false, true}, {"202512_3", false, true},
                                         {"202512_4", false, false}, {"202513_0", false, false},
                                         {"202512x0", false, false}, {"202512_0;", false, false},
                                         {"", false, false}}) {
    EXPECT_EQ(IsValidPeriode(c.text), c.periode) << c.text;
    EXPECT_EQ(IsValidPrefix(c.text), c.prefix) << c.text;
  }
  // 202601 crosses the year to 202512. 202500 is no valid period, yet it steps back to 202412,
  // while 00010 and 2025-12 come back unchanged.
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"202601", "202512"}, {"202512", "202511"}, {"202500", "202412"}, {"00010", "00010"},
           {"2025-12", "2025-12"}})
    EXPECT_EQ(PreviousPeriode(from), to) << from;
}

TEST(ScvNames, ReportNamesAndForms) {
  EXPECT_EQ(NamaLaporan("0", "M", 12, "2025"), "Pelaporan Rutin Periode Bulanan Desember 2025");
  EXPECT_EQ(NamaLaporan("3", "D", 1, "2026"), "Koreksi Ketiga Sewaktu-waktu Januari 2026");
  // An empty sending period drops its words and leaves no double space.
  EXPECT_EQ(NamaLaporan("1", "", 2, "2026"), "Koreksi Pertama Februari 2026");
  EXPECT_EQ(NamaLaporan("2", "S", 6, "2026"), "Koreksi Kedua Periode Semesteran Juni 2026");
  // One joined string makes a moved, added or missing form fail.
  std::string order;
  for (const ScvForm& f : kForms) order += std::string(f.code) + ":" + std::string(f.tmpl) + " ";
  EXPECT_EQ(order, "DN:scv_nasabah DK:scv_kewajiban DSN:scv_simpanan DSJ:scv_simpanan_joint ");
  EXPECT_EQ(WorkingTable("202512_1", "scv_nasabah"), "202512_1_scv_nasabah");
  // RoutineTable takes a period and adds the _0 itself; WorkingTable takes a whole prefix.
  EXPECT_EQ(RoutineTable("202511", "scv_simpanan"), "202511_0_scv_simpanan");
}

}  // namespace
}  // namespace rovalt::scv
