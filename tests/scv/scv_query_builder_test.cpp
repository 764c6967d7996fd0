// The SCV source queries as text: per generation, with and without the optional core columns,
// with and without the channelling filter.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/scv/scv_query_generator.h"
#include "pkg/utils/db_column_helper.h"
#include "scratch_db.h"

namespace rovalt::scv {
namespace {

// Checks the generated SQL by looking for fragments in its text, without running the queries. The
// first tests need no database: a column helper without a pool yields the fallback expressions.
// The later ones create small tables in a scratch database, so that the helper, the choice of
// snapshot database, the generation check and the index creation can react to what exists there.
// Generation 1 reads tables whose names end in a day stamp such as 251231; generation 2 reads
// history tables filtered by a date such as 2025-12-31.
bool Has(const std::string& sql, const std::string& part) {
  return sql.find(part) != std::string::npos;
}

// Fixes the two small inputs of the builders: the channelling condition, and the last day of a
// month in both of its written forms.
TEST(ScvQueryText, ChannellingClauseAndMonthEnd) {
  struct Case {
    const char* setting;
    bool filtered;
  } cases[] = {{"", true}, {"YA", true}, {"tidak", false}, {" TIDAK ", false}, {"Tidak", false},
               {"TIDAK BOLEH", true}};
  // The filter is dropped when the setting, trimmed and in any letter case, is exactly "tidak". So
  // " TIDAK " switches it off, while an empty setting or "TIDAK BOLEH" leaves it on.
  for (const auto& c : cases) {
    const std::string clause = ChannellingClause(c.setting, "k", "  WHERE ");
    EXPECT_EQ(clause.empty(), !c.filtered) << c.setting;
    if (c.filtered) {
      // The lead-in and the table alias come from the caller and are placed unchanged, which lets
      // the same condition follow a WHERE or an AND. A missing code counts the same as '' and
      // '000'.
      EXPECT_EQ(clause, "  WHERE (k.KODE_chanelling='' OR k.KODE_chanelling IS NULL OR "
                        "k.KODE_chanelling='000')");
    }
  }
  struct End {
    const char* periode;
    const char* d;
    const char* s;
  } ends[] = {{"202402", "2024-02-29", "240229"}, {"202512", "2025-12-31", "251231"},
              {"190002", "1900-02-28", "000228"}};
  // `d` is the full date and `s` the six-digit stamp used in table names. February 2024 ends on
  // the 29th; 1900 divides by 100 but not by 400, so it is no leap year and gives 1900-02-28 and
  // 000228.
  for (const auto& e : ends) {
    const MonthEnd m = MonthEndOf(e.periode);
    EXPECT_EQ(m.d, e.d);
    EXPECT_EQ(m.s, e.s);
  }
  // The period must be six digits without a dash, and its last two a real month: 202513 is refused
  // rather than rolled over into the next year.
  EXPECT_THROW(MonthEndOf("2025-12"), Error);
  EXPECT_THROW(MonthEndOf("202513"), Error);
}

// Without a pool the helper answers every optional column with its fallback; the generator
// needs no settings for the text (channelling then filtered).
TEST(ScvQueryText, BuildersPerGenerationWithFallbacks) {
  utils::DbColumnHelper columns(nullptr);
  QueryGenerator q(columns, nullptr);
  // Fragments are compared to the character, including double spaces and the order of joins, so
  // even a change of layout in a builder shows up here. With no columns known, the expected texts
  // hold constants such as '0' AS jenis_debitur, and substitutes such as nasabah_id in the place
  // of no_cif_slik.
  struct Case {
    std::string sql;
    std::vector<std::string> parts;
  } cases[] = {
      {q.BuildGen1QueryNasabah("bank", "bank_re", "251231"),
       {"FROM `bank`.`nasabah` c JOIN (SELECT k.nasabah_id FROM `bank`.`kredit` k JOIN "
        "`bank_re`.`kredit_251231` a ON a.no_rekening = k.no_rekening AND a.baki_debet > 0  "
        "WHERE (k.KODE_chanelling=''",
        "`bank_re`.`debius_251231` a ON a.no_rekening = k.no_rekening AND a.saldo_debius > 0  "
        "WHERE (k.KODE_chanelling=''",
        "`bank`.`tabung` k JOIN `bank_re`.`tabung_251231` h ON h.no_rekening = k.no_rekening AND "
        "h.saldo_akhir > 0 UNION",
        "`bank_re`.`deposito_251231` h ON h.no_rekening = k.no_rekening AND h.saldo_akhir > 0) "
        "ids ON ids.nasabah_id = c.nasabah_id ORDER BY c.nasabah_id",
        "'0' AS jenis_debitur", "'' AS gol_debitur", "'' AS no_id_badan_hukum_usaha",
        "NULL AS nama_lengkap_pemegang_kuasa", "NULL AS jenis_id_pemegang_kuasa",
        "NULL AS no_id_pemegang_kuasa",
        "IFNULL(IF(c.hp <> '', c.hp, CONCAT(c.kode_area, c.telpon)), '') AS telepon",
        "IF(c.tgllahir IS NULL OR c.tgllahir = '0000-00-00', '1900-01-01', "
        "DATE_FORMAT(c.tgllahir, '%Y-%m-%d')) AS tgllahir"}},
      {q.BuildGen2QueryNasabah("bank", "2025-12-31"),
       {"FROM `bank`.`kredit_history` a STRAIGHT_JOIN `bank`.`kredit` k ON k.no_rekening = "
        "a.no_rekening WHERE a.tanggal = '2025-12-31' AND a.baki_debet > 0 AND "
        "(k.KODE_chanelling=''",
        "WHERE a.tanggal = '2025-12-31' AND a.saldo_debius > 0 AND (k.KODE_chanelling=''",
        "FROM `bank`.`tabung_history` h STRAIGHT_JOIN `bank`.`tabung` k ON k.no_rekening = "
        "h.no_rekening WHERE h.tanggal = '2025-12-31' AND h.saldo_akhir > 0 UNION",
        "FROM `bank`.`deposito_history` h STRAIGHT_JOIN `bank`.`deposito` k ON k.no_rekening = "
        "h.no_rekening WHERE h.tanggal = '2025-12-31' AND h.saldo_akhir > 0) ids ON "
        "ids.nasabah_id = c.nasabah_id ORDER BY c.nasabah_id",
        "c.nasabah_id AS no_cif_slik"}},
      {q.BuildGen1QueryKewajiban("bank", "bank", "kredit_240229", "240229"),
       {"FROM `bank`.`kredit_240229` a JOIN `bank`.`kredit` b ON a.no_rekening = b.no_rekening "
        "AND (b.KODE_chanelling='' OR",
        "FROM `bank`.`debius_240229` a JOIN", "b.no_rekening AS no_rekening_slik",
        "'8' AS jenis_agunan", "'H' AS kolektibilitas", "WHERE a.saldo_debius > 0",
        "IF(a.tunggakan_pokok < 0, 0, ROUND(a.tunggakan_pokok)) AS tunggakan_pokok"}},
      {q.BuildGen2QueryKewajiban("bank", "kredit_history", "2024-02-29"),
       {"WHERE a.baki_debet > 0 AND a.tanggal = '2024-02-29' UNION ALL",
        "WHERE a.saldo_debius > 0 AND a.tanggal = '2024-02-29' ORDER BY bagian, no_rekening",
        "FROM `bank`.`kredit_history` a STRAIGHT_JOIN `bank`.`kredit` b ON a.no_rekening = "
        "b.no_rekening"}},
      {q.BuildGen1QuerySimpanan("bank", "bank_re", "240229"),
       {"'' AS joint_account", "ROUND(0) AS saldo_blokir", "IF(0 > 0, '99', '') AS alasan_blokir",
        "JOIN `bank_re`.`tabung_240229` h ON h.no_rekening = t.no_rekening WHERE h.saldo_akhir > 0",
        "JOIN `bank_re`.`deposito_240229` h"}},
      {q.BuildGen2QuerySimpanan("bank", "2024-02-29"),
       {"`bank`.`tabung_history` h ON h.no_rekening = t.no_rekening AND h.tanggal = "
        "'2024-02-29' WHERE h.saldo_akhir > 0"}},
      {q.BuildQueryCheckJoint("bank", "bank_pelaporan", "202402_0"),
       {"SELECT DISTINCT c.nasabah_id AS nasabah_id",
        "`bank_pelaporan`.`202402_0_scv_simpanan_joint` j LEFT JOIN "
        "`bank_pelaporan`.`202402_0_scv_nasabah` x ON x.cif = j.cif WHERE x.cif IS NULL"}},
  };
  // A failure prints the fragment along with the whole query it was looked for in.
  for (const auto& c : cases)
    for (const auto& part : c.parts) EXPECT_TRUE(Has(c.sql, part)) << part << "\n in " << c.sql;
  // The joint check selects fewer columns than the full customer query, and gol_debitur is not
  // among them.
  EXPECT_FALSE(Has(q.BuildQueryCheckJoint("bank", "bank_pelaporan", "202402_0"), "gol_debitur"));
  // The channelling filter belongs to loans; the savings query must not carry it, even though the
  // generator filters by default here.
  EXPECT_FALSE(Has(q.BuildGen1QuerySimpanan("bank", "bank_re", "240229"), "KODE_chanelling"));
  // Names and dates reach the text only in their shapes.
  EXPECT_THROW(q.BuildGen1QueryNasabah("bank`x", "bank_re", "251231"), Error);
  // A quote in the stamp or in the date, like the backtick in the database name above, must raise
  // an error instead of ending up in the SQL.
  EXPECT_THROW(q.BuildGen1QueryNasabah("bank", "bank_re", "2512'1"), Error);
  EXPECT_THROW(q.BuildGen2QueryNasabah("bank", "2025-12-31' OR 1"), Error);
}

// With the columns there, the builders name them; the generation-1 database is where the
// month's loan snapshot is.
TEST(ScvQueryText, PresentColumnsAndSnapshotDatabase) {
  // One scratch database plays both the main and the snapshot role, so the same name is passed
  // twice to the builders.
  testing::PooledScratchDb core;
  const std::string m = core.name();
  // Both debtor group columns exist here, and the expected text takes slik_kode_gol_debitur over
  // kode_gol_debitur. The "pemegang_usaha" columns are read under "pemegang_kuasa" aliases, so the
  // result's column names stay the same as in the fallback case.
  core.Exec("CREATE TABLE nasabah (nasabah_id VARCHAR(20), jenis_debitur VARCHAR(5), "
            "slik_kode_gol_debitur VARCHAR(10), kode_gol_debitur VARCHAR(10), "
            "no_id_badan_hukum_usaha VARCHAR(40), nama_lengkap_pemegang_usaha VARCHAR(150), "
            "jenis_id_pemegang_usaha VARCHAR(5), no_id_pemegang_usaha VARCHAR(40))");
  core.Exec("CREATE TABLE kredit (no_rekening VARCHAR(25), no_rekening_slik VARCHAR(25))");
  // jenis_agunan sits on the monthly snapshot and not on kredit, which is why the query must take
  // it from alias `a`.
  core.Exec("CREATE TABLE kredit_240229 (no_rekening VARCHAR(25), jenis_agunan VARCHAR(5))");
  // The table has two columns for a blocked amount; saldo_blokir is the one expected in the query.
  // join_account is renamed to joint_account on the way out.
  core.Exec("CREATE TABLE tabung (no_rekening VARCHAR(25), join_account VARCHAR(1), "
            "saldo_blokir DECIMAL(20,2), nominal_blokir DECIMAL(20,2))");
  utils::DbColumnHelper columns(core.pool());
  QueryGenerator q(columns, nullptr);
  const std::string dn = q.BuildGen1QueryNasabah(m, m, "240229");
  for (const char* part :
       {"c.jenis_debitur AS jenis_debitur", "c.slik_kode_gol_debitur AS gol_debitur",
        "c.no_id_badan_hukum_usaha AS no_id_badan_hukum_usaha",
        "c.nama_lengkap_pemegang_usaha AS nama_lengkap_pemegang_kuasa",
        "c.jenis_id_pemegang_usaha AS jenis_id_pemegang_kuasa",
        "c.no_id_pemegang_usaha AS no_id_pemegang_kuasa"})
    EXPECT_TRUE(Has(dn, part)) << part;
  // The deposit tables and other parts of the real schema are absent, which does no harm because
  // the text is built and not executed.
  const std::string dk = q.BuildGen1QueryKewajiban(m, m, "kredit_240229", "240229");
  EXPECT_TRUE(Has(dk, "no_rekening_slik AS no_rekening_slik"));
  EXPECT_TRUE(Has(dk, "a.jenis_agunan AS jenis_agunan"));
  const std::string ds = q.BuildGen1QuerySimpanan(m, m, "240229");
  EXPECT_TRUE(Has(ds, "t.join_account AS joint_account"));
  EXPECT_TRUE(Has(ds, "ROUND(t.saldo_blokir) AS saldo_blokir"));

  // Only <main> holds the month's loan snapshot: it is read there; else <main>_re.
  EXPECT_EQ(QueryGenerator::resolveDbRE(core.pool(), m, "240229"), m);
  // There is no kredit_240331 in the main database, so the name falls back to the "_re" one,
  // without that database having to exist. A null pool gives the same fallback.
  EXPECT_EQ(QueryGenerator::resolveDbRE(core.pool(), m, "240331"), m + "_re");
  EXPECT_EQ(QueryGenerator::resolveDbRE(nullptr, m, "240229"), m + "_re");
  // No hints: the tables decide.
  EXPECT_FALSE(q.isQXBGen2(core.pool(), m));
  core.Exec("CREATE TABLE tabung_history (no_rekening VARCHAR(25))");
  // The same generator is asked again after tabung_history appears and must now say yes, so an
  // earlier "no" may not be remembered.
  EXPECT_TRUE(q.isQXBGen2(core.pool(), m));
}

// The history indexes by date come where their table and columns are, once; a history without
// a column the index carries is left as it is.
TEST(ScvQueryText, HistoryIndexesWhereTheirColumnsAre) {
  // Three histories cover the outcomes: two have the columns their index needs, while
  // deposito_history has `saldo` but no saldo_akhir and must be passed over without an error.
  testing::PooledScratchDb core;
  const std::string m = core.name();
  core.Exec("CREATE TABLE kredit_history (no_rekening VARCHAR(25) NOT NULL, tanggal DATE NOT NULL, "
            "saldo_bank DECIMAL(20,2), baki_debet DECIMAL(20,2), saldo_debius DECIMAL(20,2), "
            "UNIQUE KEY uk (no_rekening, tanggal))");
  core.Exec("CREATE TABLE tabung_history (no_rekening VARCHAR(25) NOT NULL, tanggal DATE NOT NULL, "
            "saldo_akhir DECIMAL(20,2), PRIMARY KEY (no_rekening, tanggal))");
  core.Exec("CREATE TABLE deposito_history (no_rekening VARCHAR(25) NOT NULL, "
            "tanggal DATE NOT NULL, saldo DECIMAL(20,2), PRIMARY KEY (no_rekening, tanggal))");
  // information_schema.statistics has one row per indexed column, so the rows are grouped by index
  // and joined in index order. The name pattern leaves out the primary and unique keys. The lambda
  // queries afresh at each call, so it shows the state at that moment.
  auto indexes = [&] {
    std::vector<std::string> out;
    for (const db::Row& r :
         core.pool()
             ->Query("SELECT CONCAT(table_name, ':', index_name, ':', "
                     "GROUP_CONCAT(column_name ORDER BY seq_in_index)) FROM "
                     "information_schema.statistics WHERE table_schema = ? AND index_name LIKE "
                     "'idx_kuvo%' GROUP BY table_name, index_name ORDER BY table_name",
                     {m})
             .rows)
      out.push_back(r[0].value_or(""));
    return out;
  };
  // Column order is part of the expectation: the date leads so that one day can be looked up, and
  // the balances follow so that they can be read from the index itself.
  const std::vector<std::string> want = {
      "kredit_history:idx_kuvo_kre_hist_tgl_posisi:tanggal,no_rekening,baki_debet,saldo_debius,"
      "saldo_bank",
      "tabung_history:idx_kuvo_tab_hist_tgl:tanggal,saldo_akhir"};
  QueryGenerator::EnsureHistoryIndexes(core.pool(), m);
  EXPECT_EQ(indexes(), want);
  // A second run finds the indexes in place and must neither fail nor add another.
  QueryGenerator::EnsureHistoryIndexes(core.pool(), m);
  EXPECT_EQ(indexes(), want);
  // Without a pool the call is a quiet no-op.
  EXPECT_NO_THROW(QueryGenerator::EnsureHistoryIndexes(nullptr, m));
}

}  // namespace
}  // namespace rovalt::scv
