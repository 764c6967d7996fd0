// The fit check of edited values against their columns, judged by the real server: every value
// the check lets through is stored by MariaDB unchanged (no warning with strict mode off), and
// every value it refuses (but the dates read by a text column's name) is one the server would
// have changed or refused.

#include <gtest/gtest.h>

#include "pkg/utils/column_fit.h"
#include "pkg/utils/global_helper.h"
#include "scratch_db.h"

namespace rovalt::utils {
namespace {

class ColumnFit : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.Exec("CREATE TABLE `" + db_.name() +
             "`.fit (id INT AUTO_INCREMENT PRIMARY KEY, d DATE, dt DATETIME, i INT, "
             "tu TINYINT UNSIGNED, b BIGINT, m DECIMAL(5,2), f DOUBLE, v VARCHAR(3), "
             "tgl_lahir CHAR(8), tt TINYTEXT, y YEAR)");
  }
  std::string Ref() const { return "`" + db_.name() + "`.`fit`"; }

  testing::PooledScratchDb db_;
};

TEST_F(ColumnFit, WhatPassesTheServerStoresUnchangedAndWhatIsRefusedItWouldNot) {
  struct Case {
    const char* column;
    db::Value value;
    const char* refusal;  // "" : fits
  } cases[] = {
      {"d", std::string("2024-02-29"), ""},
      {"d", std::string("20251231"), ""},
      {"d", std::string("2025-02-29"), "tanggal tidak valid (2025-02-29)"},
      {"d", std::string("2028-13-45"), "tanggal tidak valid (2028-13-45)"},
      {"d", std::string("kemarin"), "tanggal tidak valid (kemarin)"},
      {"dt", std::string("2025-12-31 23:59:59"), ""},
      {"dt", std::string("2025-12-31 24:00:00"), "tanggal/waktu tidak valid (2025-12-31 24:00:00)"},
      {"i", std::string("-2147483648"), ""},
      {"i", int64_t{2147483647}, ""},
      {"i", std::string(" 42 "), ""},
      {"i", std::string("12.0"), ""},
      {"i", std::string("2147483648"), "di luar rentang -2147483648 s.d. 2147483647 (2147483648)"},
      {"i", std::string("12.5"), "harus bilangan bulat (12.5)"},
      {"i", std::string("abc"), "bukan angka (abc)"},
      {"i", std::string("1.000.000"), "bukan angka (1.000.000)"},
      {"i", 3.5, "harus bilangan bulat (3.5)"},
      {"tu", int64_t{255}, ""},
      {"tu", int64_t{-1}, "di luar rentang 0 s.d. 255 (-1)"},
      {"tu", true, ""},
      {"b", std::string("9223372036854775807"), ""},
      {"b", std::string("9223372036854775808"),
       "di luar rentang -9223372036854775808 s.d. 9223372036854775807 (9223372036854775808)"},
      {"m", std::string("999.99"), ""},
      {"m", std::string("-999.99"), ""},
      {"m", 12.5, ""},
      {"m", std::string("1000"), "paling banyak 3 angka sebelum koma (1000)"},
      {"m", std::string("999.995"), "paling banyak 3 angka sebelum koma (999.995)"},
      {"m", std::string("12,5"), "bukan angka (12,5)"},
      {"f", std::string("1.5e3"), ""},
      {"f", std::string("x1"), "bukan angka (x1)"},
      {"v", std::string("abc"), ""},
      {"v", std::string("éé€"), ""},
      {"v", std::string("XYZW"), "paling banyak 3 karakter (diisi 4)"},
      {"tt", std::string(255, 'a'), ""},
      {"tt", std::string(256, 'a'), "paling banyak 255 byte (diisi 256)"},
      {"y", std::string("2025"), ""},
      {"y", std::string("1800"), "tahun tidak valid (1800)"},
      {"d", db::Null{}, ""},
  };
  db::Conn conn = db_.pool()->Acquire();
  conn.Exec("SET SESSION sql_mode = ''");
  auto types = ColumnTypes(conn, Ref());
  ASSERT_EQ(types->columns.size(), 12u);
  for (auto& c : cases) {
    const ColumnType* col = types->Find(c.column);
    ASSERT_NE(col, nullptr) << c.column;
    db::Value v = c.value;
    bool cut = false;
    const auto why = Misfit(*col, v, false, LongText::kRefuse, &cut);
    EXPECT_EQ(why.value_or(""), c.refusal) << c.column << " " << conn.Bind("?", {c.value});
    EXPECT_FALSE(cut);
    // What the check passes is written as it leaves it (a number's text trimmed).
    conn.Exec("INSERT INTO " + Ref() + " (`" + std::string(c.column) + "`) VALUES (?)", {v});
    const auto warnings = conn.Query("SELECT @@warning_count").rows[0][0].value_or("");
    if (why) {
      // The server warns, or stores something else (12.5 in an INT is 13 without a word).
      const auto stored = conn.Query("SELECT CAST(`" + std::string(c.column) + "` AS CHAR) FROM " +
                                     Ref() + " WHERE id = LAST_INSERT_ID()").rows[0][0];
      const std::string sent = std::holds_alternative<std::string>(c.value)
                                   ? std::get<std::string>(c.value)
                                   : conn.Bind("?", {c.value});
      EXPECT_TRUE(warnings != "0" || stored.value_or("NULL") != sent)
          << "refused but stored unchanged: " << c.column << " " << conn.Bind("?", {c.value});
      continue;
    }
    EXPECT_EQ(warnings, "0") << "passed but changed: " << c.column << " " << conn.Bind("?", {c.value});
  }
}

TEST_F(ColumnFit, RowsNameTheFieldCutForImportsAndReadDatesByName) {
  db::Conn conn = db_.pool()->Acquire();
  FitOptions fit;
  fit.dates_by_name = true;
  fit.label = [](const std::string& c) { return c == "tgl_lahir" ? TitleLabel(c) : ""; };
  struct Case {
    const char* column;
    db::Value value;
    const char* field;  // "" : fits
    const char* message;
  } cases[] = {
      {"tgl_lahir", std::string("19901231"), "", ""},
      {"tgl_lahir", std::string("kemarin"), "tgl_lahir", "Tgl Lahir: tanggal tidak valid (kemarin)"},
      {"tgl_lahir", std::string("19901331"), "tgl_lahir", "Tgl Lahir: tanggal tidak valid (19901331)"},
      {"v", std::string("XYZ"), "", ""},
      {"V", std::string("Cek UI 1"), "v", "v: paling banyak 3 karakter (diisi 8)"},
      {"nope", std::string("anything"), "", ""},  // no column of the table: the caller's to drop
  };
  for (const auto& c : cases) {
    std::vector<db::Value> values = {c.value};
    try {
      FitRow(conn, Ref(), {c.column}, values, fit);
      EXPECT_STREQ(c.field, "") << c.column;
    } catch (const FieldMisfit& e) {
      EXPECT_EQ(e.field, c.field) << c.column;
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // An import cuts on a whole character and says which columns it cut.
  fit.long_text = LongText::kCut;
  std::vector<db::Value> values = {std::string("Cek UI 1"), std::string("ééé€x"), int64_t{7}};
  EXPECT_EQ(FitRow(conn, Ref(), {"v", "tt", "i"}, values, fit), std::vector<std::string>{"v"});
  EXPECT_EQ(std::get<std::string>(values[0]), "Cek");
  values = {std::string("éé€x")};
  EXPECT_EQ(FitRow(conn, Ref(), {"v"}, values, fit), std::vector<std::string>{"v"});
  EXPECT_EQ(std::get<std::string>(values[0]), "éé€");
  // Only the length is cut: a bad date still refuses the row.
  values = {std::string("Cek UI 1"), std::string("2025-02-30")};
  EXPECT_THROW(FitRow(conn, Ref(), {"v", "d"}, values, fit), FieldMisfit);
}

TEST_F(ColumnFit, TheCacheFollowsTheTable) {
  db::Conn conn = db_.pool()->Acquire();
  EXPECT_EQ(ColumnTypes(conn, Ref())->Find("v")->max_chars, 3);
  // A column added since (a calculator bringing its table up to date) is seen at its first use.
  conn.Exec("ALTER TABLE " + Ref() + " ADD COLUMN extra VARCHAR(2)");
  std::vector<db::Value> values = {std::string("abc")};
  EXPECT_THROW(FitRow(conn, Ref(), {"extra"}, values, {}), FieldMisfit);
  // A column widened: the caller's own reading of the table says so.
  conn.Exec("ALTER TABLE " + Ref() + " MODIFY v VARCHAR(10)");
  values = {std::string("abcdef")};
  const std::vector<std::string> seen = {"varchar(10)"};
  EXPECT_NO_THROW(FitRow(conn, Ref(), {"v"}, values, {}, &seen));
  // A schema change announced process-wide empties the cache.
  conn.Exec("ALTER TABLE " + Ref() + " MODIFY v VARCHAR(20)");
  ClearSchemaProbeCaches();
  EXPECT_EQ(ColumnTypes(conn, Ref())->Find("v")->max_chars, 20);
}

TEST_F(ColumnFit, ARefusedRowIsToldInWordsNeverInTheServersText) {
  db_.Exec("ALTER TABLE " + Ref() + " ADD UNIQUE KEY (v), MODIFY i INT NOT NULL");
  db_.Exec("INSERT INTO " + Ref() + " (v, i) VALUES ('A', 1)");
  db::Conn conn = db_.pool()->Acquire();
  FitOptions fit;
  fit.label = TitleLabel;
  struct Case {
    std::vector<std::string> columns;
    std::vector<db::Value> values;
    const char* text;
  } cases[] = {
      // The first value that does not fit names the field, also where an import cuts texts.
      {{"v", "d"}, {std::string("B"), std::string("kemarin")}, "D: tanggal tidak valid (kemarin)"},
      {{"v", "i"}, {std::string("ABCD"), int64_t{1}}, "V: paling banyak 3 karakter (diisi 4)"},
      // Else the kind of refusal.
      {{"v", "i"}, {std::string("A"), int64_t{2}}, "data dengan kunci yang sama sudah ada"},
      {{"v", "i"}, {std::string("C"), db::Null{}}, "kolom i wajib diisi"},
  };
  for (const Case& c : cases) {
    std::string sql = "INSERT INTO " + Ref() + " (";
    for (size_t i = 0; i < c.columns.size(); ++i) sql += (i ? ", " : "") + db::QuoteIdent(c.columns[i]);
    try {
      conn.Exec(sql + ") VALUES (" + db::Placeholders(c.values.size()) + ")", c.values);
      ADD_FAILURE() << c.text << ": stored";
    } catch (const db::DbError& e) {
      FitOptions cut = fit;
      cut.long_text = LongText::kCut;
      EXPECT_EQ(RefusalText(conn, Ref(), c.columns, c.values, cut, e), c.text);
    }
  }
}

TEST(ColumnFitPieces, DatesAndLabels) {
  using J = json::Json;
  EXPECT_EQ(DateForColumn(J("31/12/1990"), "date"), "1990-12-31");
  EXPECT_EQ(DateForColumn(J("2024-01-31"), "char(8)"), "20240131");
  EXPECT_EQ(DateForColumn(J("kemarin"), "date"), "kemarin");
  for (const J& none : {J(nullptr), J(""), J(" "), J("null"), J("<nil>"), J("00000000"),
                        J("0000-00-00"), J("0001-01-01 00:00:00")})
    EXPECT_EQ(DateForColumn(none, "date"), std::nullopt) << none;
  EXPECT_EQ(TitleLabel("tanggal_mulai"), "Tanggal Mulai");
  EXPECT_EQ(TitleLabel("SALDO NOMINATIF"), "Saldo Nominatif");
  EXPECT_TRUE(DatedByName("TGL_LAHIR"));
  EXPECT_FALSE(DatedByName("jumlah"));
}

}  // namespace
}  // namespace rovalt::utils
