// The audit log on the real MariaDB: the table, batches that are stored whole or not at all
// (on the service's own transaction and on the caller's), clearing, the reads with their form
// aliases and paging, the fallback table and a fresh installation whose reporting database
// comes later.

#include <gtest/gtest.h>

#include <regex>

#include "bank_fixture.h"
#include "log_capture.h"
#include "modules/common/audit_service.h"

namespace rovalt::testing {
namespace {

using service::AuditAdjustmentEntry;
using service::AuditService;

// Builds one entry that fits the table's column limits, so a test varies just the arguments it is
// about. The defaults put it in period 202511 under prefix 202511_0 with type PENYESUAIAN_SELISIH,
// which the clearing and replacing tests below use as their target.
AuditAdjustmentEntry Entry(const std::string& modul, const std::string& form,
                           const std::string& table, const std::string& record,
                           const std::string& tipe = "PENYESUAIAN_SELISIH",
                           const std::string& periode = "202511",
                           const std::string& prefix = "202511_0") {
  AuditAdjustmentEntry e;
  e.modul = modul;
  e.periode = periode;
  e.prefix_table = prefix;
  e.form_code = form;
  e.table_name = table;
  e.record_id = record;
  e.field_name = "baki_debet";
  e.tipe_penyesuaian = tipe;
  // An empty text, not a missing value: the batch test checks that it is stored as '' and not as
  // NULL.
  e.nilai_awal = "";
  e.nilai_baru = "100";
  e.keterangan = "selisih pembulatan";
  return e;
}

// Gives entries that differ only in record_id, numbered from zero in insertion order, so
// Many(1200) ends with REK1199. A test can spoil one entry by its index and know where in the
// batch it falls.
std::vector<AuditAdjustmentEntry> Many(size_t n, const std::string& modul = "LAPBUL",
                                       const std::string& form = "0600") {
  std::vector<AuditAdjustmentEntry> out;
  for (size_t i = 0; i < n; ++i)
    out.push_back(Entry(modul, form, "lbi_2018_06", "REK" + std::to_string(i)));
  return out;
}

// GoogleTest builds a new fixture for each test, so no test sees the rows or dropped tables of
// another.
class AuditLog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The database must be there before EnsureTable runs, which throws without it, as the fresh
    // installation test at the end shows.
    bank_.Exec("CREATE DATABASE " + bank_.main() + "_pelaporan");
    audit_.EnsureTable(ctx_);
  }
  // Reads outside a transaction a test still holds open, so it counts committed rows only. The
  // condition is pasted into the SQL as it stands, so quotes inside it must already be doubled.
  int64_t Rows(const std::string& where = "1=1") {
    return bank_.Count("SELECT COUNT(*) FROM " + bank_.R("sys_audit_adjustment") + " WHERE " +
                       where);
  }

  Bank bank_;
  // Must stay declared after bank_: members are initialised in declaration order and this
  // initialiser already uses the bank's pool and database name.
  AuditService audit_{bank_.pools().GetMain(), bank_.main() + "_pelaporan"};
  Context ctx_;
};

TEST_F(AuditLog, EnsureTableCreatesTheTableAndItsFallback) {
  // IFNULL turns a missing default into the text NULL, so the loop below can dereference each
  // cell. MariaDB reports a text default with its quotes, hence '' in the expected list.
  const auto cols = bank_.Query(
      "SELECT column_name, column_type, is_nullable, IFNULL(column_default, 'NULL') FROM "
      "information_schema.columns WHERE table_schema = ? AND table_name = 'sys_audit_adjustment' "
      "ORDER BY ordinal_position",
      {bank_.main() + "_pelaporan"});
  std::string got;
  for (const auto& r : cols.rows) got += *r[0] + " " + *r[1] + " " + *r[2] + " " + *r[3] + "\n";
  EXPECT_EQ(got,
            "id bigint(20) NO NULL\nmodul varchar(20) NO NULL\nperiode varchar(10) NO NULL\n"
            "prefix_table varchar(50) YES ''\nform_code varchar(50) NO NULL\ntable_name "
            "varchar(100) NO NULL\n"
            "record_id varchar(100) YES ''\nfield_name varchar(50) NO NULL\ntipe_penyesuaian "
            "varchar(50) NO NULL\n"
            "nilai_awal text YES NULL\nnilai_baru text YES NULL\nketerangan text YES NULL\n"
            "created_at timestamp NO current_timestamp()\n");
  // information_schema.statistics has one row per indexed column, so DISTINCT is needed to name an
  // index over several columns once.
  EXPECT_EQ(bank_.One("SELECT GROUP_CONCAT(DISTINCT index_name ORDER BY index_name) FROM "
                      "information_schema.statistics WHERE table_schema = ? AND table_name = "
                      "'sys_audit_adjustment'",
                      {bank_.main() + "_pelaporan"}),
            "idx_modul_periode,idx_prefix,idx_table_record,PRIMARY");
  // The fallback lives in the main database under the same table name. The engine is checked
  // because rollback depends on it.
  EXPECT_EQ(bank_.Count("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ? AND "
                        "table_name = 'sys_audit_adjustment' AND engine = 'InnoDB'",
                        {bank_.main()}),
            1);
}

TEST_F(AuditLog, ABatchIsStoredWholeWithOneLine) {
  LogCapture log;
  // The next test places index 1099 in the third chunk, so 1200 entries need several statements,
  // yet the log must show one line with the total.
  audit_.LogBatch(ctx_, Many(1200));
  EXPECT_EQ(Rows(), 1200);
  // Looks at the very last entry, which shows that the shorter final chunk is stored too.
  EXPECT_EQ(Rows("nilai_awal = '' AND nilai_awal IS NOT NULL AND record_id = 'REK1199'"), 1);
  EXPECT_EQ(log.Starting("📝 [AUDIT] Berhasil mencatat 1200 penyesuaian data (LAPBUL 0600)").size(),
            1u);
  EXPECT_EQ(log.Starting("📝 [AUDIT]").size(), 1u) << "one line per call, whatever the chunks";
  audit_.LogBatch(ctx_, {});
  EXPECT_EQ(log.Starting("📝 [AUDIT]").size(), 1u) << "an empty list logs nothing";
}

TEST_F(AuditLog, AFailingEntryLeavesNoneOfTheBatch) {
  auto entries = Many(1200);
  // modul is varchar(20), so 30 characters make the server refuse the row. By then two chunks have
  // gone through, so zero rows afterwards means that all chunks share one transaction; a commit
  // per chunk would leave the first two behind.
  entries[1099].modul = std::string(30, 'M');  // in the third chunk
  LogCapture log;
  EXPECT_THROW(audit_.LogBatch(ctx_, entries), std::exception);
  EXPECT_EQ(Rows(), 0);
  // The error line gives the size of the whole batch, not that of the chunk that failed.
  EXPECT_EQ(log.Starting("❌ [AUDIT] Gagal menyimpan 1200 batch log adjustment: ").size(), 1u);
  EXPECT_EQ(log.Starting("📝 [AUDIT]").size(), 0u);
}

TEST_F(AuditLog, LargeEntriesSpreadOverStatementsOfAtMostFourMebibytes) {
  // About 18 MB in all, more than the server takes in one packet (16 MiB): it gets through only
  // as statements of at most 4 MiB, every byte as written.
  auto entries = Many(150);
  // Each entry carries 60000 + 60004 bytes, still within the 65535 bytes of a text column. 150 of
  // them make 18,000,600 bytes against a packet of 16,777,216. At most 34 fit into 4 MiB, so at
  // least five statements are needed, although 150 rows are too few to be split by row count.
  for (auto& e : entries) {
    e.nilai_awal = std::string(60000, 'a');
    // The tail is four characters: a single quote, a backslash, a double quote and a question
    // mark. Wrong escaping, or taking the question mark for a placeholder, would change or break
    // the text.
    e.keterangan = std::string(60000, 'k') + "'\\\"?";
  }
  audit_.LogBatch(ctx_, entries);
  // The expected tail is bound as a parameter, so the check does not depend on escaping of its
  // own.
  EXPECT_EQ(bank_.Count("SELECT COUNT(*) FROM " + bank_.R("sys_audit_adjustment") +
                            " WHERE CHAR_LENGTH(keterangan) = 60004 AND RIGHT(keterangan, 4) = ? "
                            "AND CHAR_LENGTH(nilai_awal) = 60000",
                        {std::string("'\\\"?")}),
            150);
}

TEST_F(AuditLog, OnTheCallersTransactionTheEntriesGoWithItsCommit) {
  bank_.Exec("CREATE TABLE " + bank_.M("koreksi") + " (id INT PRIMARY KEY)");
  {
    db::Conn conn = bank_.pools().GetMain()->Acquire();
    // Rolls back when destroyed without a Commit. It is declared after the connection and
    // therefore destroyed first, while the connection is still held.
    db::Tx tx(conn);
    conn.Exec("INSERT INTO koreksi VALUES (1)");
    // The caller's row and the 700 entries must vanish together. If the service opened a
    // transaction of its own on this connection, MariaDB would implicitly commit the caller's row
    // first.
    audit_.LogBatch(ctx_, conn, Many(700));
    // rolled back at scope end
  }
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(bank_.Count("SELECT COUNT(*) FROM " + bank_.M("koreksi")), 0);
  {
    db::Conn conn = bank_.pools().GetMain()->Acquire();
    db::Tx tx(conn);
    conn.Exec("INSERT INTO koreksi VALUES (2)");
    audit_.LogBatch(ctx_, conn, Many(700));
    EXPECT_EQ(Rows(), 0) << "not committed by the service";
    tx.Commit();
  }
  EXPECT_EQ(Rows(), 700);
  // Only row 2 is left, as row 1 went with the rollback above.
  EXPECT_EQ(bank_.Count("SELECT COUNT(*) FROM " + bank_.M("koreksi")), 1);

  // A batch failing in its second chunk leaves none of its entries, and the caller's own
  // statements, before and after, commit.
  auto bad = Many(700, "SLIK", "F01");
  // One character more than field_name, a varchar(50), can hold.
  bad[650].field_name = std::string(51, 'f');
  {
    db::Conn conn = bank_.pools().GetMain()->Acquire();
    db::Tx tx(conn);
    conn.Exec("INSERT INTO koreksi VALUES (3)");
    // The failure may undo the service's entries only. Rolling back the whole transaction would
    // lose row 3, and undoing nothing would keep the entries of the first chunk.
    EXPECT_THROW(audit_.LogBatch(ctx_, conn, bad), std::exception);
    conn.Exec("INSERT INTO koreksi VALUES (4)");
    tx.Commit();
  }
  EXPECT_EQ(Rows("modul = 'SLIK'"), 0);
  // Rows 2, 3 and 4.
  EXPECT_EQ(bank_.Count("SELECT COUNT(*) FROM " + bank_.M("koreksi")), 3);
}

// Entries the server makes from a SELECT go with the caller's transaction as a batch does, one a
// row, texts as selected; a missing table is created (on another connection) and the statement
// run once more.
TEST_F(AuditLog, EntriesSelectedOnTheServerGoWithTheCallersCommit) {
  // With v = 1 the statement selects A1 and B'2 and leaves out C3. The quote in B'2 shows that a
  // selected text reaches the entry unchanged.
  bank_.Exec("CREATE TABLE " + bank_.M("sumber") + " (id VARCHAR(20) PRIMARY KEY, v INT)");
  bank_.Exec("INSERT INTO " + bank_.M("sumber") + " VALUES ('A1', 1), ('B''2', 1), ('C3', 2)");
  // Makes the first LogSelected meet a missing table. Its entries are rolled back, but the table
  // stays, since it was created on another connection.
  bank_.Exec("DROP TABLE " + bank_.R("sys_audit_adjustment"));
  // The eleven selected columns follow the table's order from modul to keterangan; id and
  // created_at are left to the server. A change to that order must be made here and in the
  // arguments below.
  const std::string select =
      "SELECT ?, ?, ?, ?, ?, s.id, ?, ?, ?, ?, CONCAT(?, s.id, ?) FROM " + bank_.M("sumber") +
      " AS s WHERE s.v = ? ORDER BY s.id";
  // Twelve values in placeholder order: five before s.id, four after it, two around the id inside
  // CONCAT, and the last for the WHERE.
  const std::vector<db::Value> args = {
      std::string("SLIK"), std::string("202512"), std::string("202512_0"), std::string("D01"),
      std::string("nasabah"), std::string("jenis_kelamin"), std::string("KODE_DEFAULT"),
      std::string(""), std::string("L"), std::string("nasabah CIF "), std::string(" diisi"),
      int64_t{1}};
  {
    db::Conn conn = bank_.pools().GetMain()->Acquire();
    db::Tx tx(conn);
    EXPECT_EQ(audit_.LogSelected(ctx_, conn, select, args, "SLIK", "D01"), 2u);
    // rolled back at scope end
  }
  EXPECT_EQ(Rows(), 0);
  // Starts after the rolled-back run, so the exact comparison of lines below covers the second
  // call alone.
  LogCapture log;
  {
    db::Conn conn = bank_.pools().GetMain()->Acquire();
    db::Tx tx(conn);
    EXPECT_EQ(audit_.LogSelected(ctx_, conn, select, args, "SLIK", "D01"), 2u);
    EXPECT_EQ(Rows(), 0) << "not committed by the service";
    tx.Commit();
  }
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"📝 [AUDIT] Berhasil mencatat 2 penyesuaian data (SLIK D01)"});
  // The note is rebuilt from each row's own record_id, for example "nasabah CIF A1 diisi", so a
  // note paired with the wrong record would not match.
  EXPECT_EQ(Rows("modul = 'SLIK' AND periode = '202512' AND prefix_table = '202512_0' AND "
                 "form_code = 'D01' AND table_name = 'nasabah' AND field_name = 'jenis_kelamin' AND "
                 "tipe_penyesuaian = 'KODE_DEFAULT' AND nilai_awal = '' AND nilai_baru = 'L' AND "
                 "keterangan = CONCAT('nasabah CIF ', record_id, ' diisi') AND record_id IN "
                 "('A1', 'B''2')"),
            2);
  EXPECT_EQ(Rows(), 2);
}

TEST_F(AuditLog, ClearingSparesOtherTypesFormsPrefixesAndPeriods) {
  // A and D are the targets of the first clearing. Each of the others misses it by one property: B
  // by type, C by form, E by prefix, F by period and G by modul.
  audit_.LogBatch(
      ctx_, {
                Entry("LAPBUL", "form0600", "lbi_2018_06", "A"),
                Entry("LAPBUL", "form0601", "lbi_2018_06_1", "B", "APPLY_PENYESUAIAN"),
                Entry("LAPBUL", "0600", "lbi_2018_06", "C"),
                Entry("LAPBUL", "form_x", "lbi_2018_06", "D"),
                Entry("LAPBUL", "form0600", "lbi_2018_06", "E", "PENYESUAIAN_SELISIH", "202511",
                      "202511_1"),
                Entry("LAPBUL", "form0600", "lbi_2018_06", "F", "PENYESUAIAN_SELISIH", "202510"),
                Entry("SCV", "form0600", "scv", "G"),
            });
  // The last argument matches the beginning of form_code, so "form" takes form0600 and form_x but
  // not 0600.
  audit_.ClearByPeriode(ctx_, "LAPBUL", "202511", "202511_0", "PENYESUAIAN_SELISIH", "form");
  EXPECT_EQ(bank_.One("SELECT GROUP_CONCAT(record_id ORDER BY record_id) FROM " +
                      bank_.R("sys_audit_adjustment")),
            "B,C,E,F,G");
  // An empty prefix and an empty type do not filter. Read as a wildcard, "form_" would also remove
  // B (form0601) and E (form0600); read literally it fits only form_x, and D is already gone.
  audit_.ClearByPeriode(ctx_, "LAPBUL", "202511", "", "", "form_");
  EXPECT_EQ(bank_.One("SELECT GROUP_CONCAT(record_id ORDER BY record_id) FROM " +
                      bank_.R("sys_audit_adjustment")),
            "B,C,E,F,G")
      << "\"_\" is no wildcard";
  // Without type and form the whole period of the modul goes, whatever the prefix: B, C and E.
  audit_.ClearByPeriode(ctx_, "LAPBUL", "202511", "");
  EXPECT_EQ(bank_.One("SELECT GROUP_CONCAT(record_id ORDER BY record_id) FROM " +
                      bank_.R("sys_audit_adjustment")),
            "F,G");
}

TEST_F(AuditLog, ReplaceByPeriodeIsOneTransaction) {
  audit_.LogBatch(ctx_, {Entry("SCV", "updateData", "scv_nasabah", "OLD")});
  auto bad = Many(3, "SCV", "updateData");
  // Eleven characters for a varchar(10). OLD matches the period and prefix being replaced, so
  // finding it afterwards shows that the delete was undone with the failed insert.
  bad[2].periode = "12345678901";  // too long
  EXPECT_THROW(audit_.ReplaceByPeriode(ctx_, "SCV", "202511", "202511_0", bad), std::exception);
  EXPECT_EQ(bank_.One("SELECT GROUP_CONCAT(record_id) FROM " + bank_.R("sys_audit_adjustment")),
            "OLD");
  audit_.ReplaceByPeriode(ctx_, "SCV", "202511", "202511_0", Many(3, "SCV", "updateData"));
  EXPECT_EQ(bank_.One("SELECT GROUP_CONCAT(record_id ORDER BY record_id) FROM " +
                      bank_.R("sys_audit_adjustment")),
            "REK0,REK1,REK2");
}

// A step's entries replaced on its own transaction: only its kinds of the report go, the new
// ones come with its commit, and a failure or a rollback leaves the earlier set.
TEST_F(AuditLog, ReplacingAStepsTypesGoesWithTheCallersTransaction) {
  // OLD1 and OLD2 are to be replaced although their forms differ. DEF has another type, PRE
  // another prefix and LAP another modul, so these three must outlive every replacement below.
  audit_.LogBatch(ctx_, {Entry("SLIK", "F01", "slik_f01", "OLD1", "CLEANUP_ORPHAN"),
                         Entry("SLIK", "A01", "slik_a01", "OLD2", "AUTO_BALANCE_PARIPASU"),
                         Entry("SLIK", "F01", "slik_f01", "DEF", "KODE_DEFAULT"),
                         Entry("SLIK", "F01", "slik_f01", "PRE", "CLEANUP_ORPHAN", "202511", "202511_1"),
                         Entry("LAPBUL", "0600", "lbi_2018_06", "LAP", "CLEANUP_ORPHAN")});
  const std::vector<std::string> kinds = {"CLEANUP_ORPHAN", "AUTO_BALANCE_PARIPASU"};
  const auto records = [&] {
    return bank_.One("SELECT GROUP_CONCAT(record_id ORDER BY record_id) FROM " +
                     bank_.R("sys_audit_adjustment"));
  };
  auto bad = Many(3, "SLIK", "F01");
  bad[2].periode = "12345678901";  // too long
  {
    db::Conn conn = bank_.pools().GetMain()->Acquire();
    db::Tx tx(conn);
    // The caller catches the error and still commits. OLD1 and OLD2 can only survive that if the
    // service has undone its own delete before throwing.
    EXPECT_THROW(audit_.ReplaceTypes(ctx_, conn, "SLIK", "202511", "202511_0", kinds, bad),
                 std::exception);
    tx.Commit();
  }
  EXPECT_EQ(records(), "DEF,LAP,OLD1,OLD2,PRE");
  {
    db::Conn conn = bank_.pools().GetMain()->Acquire();
    db::Tx tx(conn);
    audit_.ReplaceTypes(ctx_, conn, "SLIK", "202511", "202511_0", kinds,
                        {Entry("SLIK", "F01", "slik_f01", "NEW", "CLEANUP_ORPHAN")});
    // rolled back at scope end
  }
  EXPECT_EQ(records(), "DEF,LAP,OLD1,OLD2,PRE");
  // Repeating the step must not pile up entries: each run removes the NEW of the run before.
  // Otherwise the list would end up with NEW three times.
  for (int run = 0; run < 3; ++run) {
    db::Conn conn = bank_.pools().GetMain()->Acquire();
    db::Tx tx(conn);
    audit_.ReplaceTypes(ctx_, conn, "SLIK", "202511", "202511_0", kinds,
                        {Entry("SLIK", "F01", "slik_f01", "NEW", "CLEANUP_ORPHAN")});
    tx.Commit();
  }
  EXPECT_EQ(records(), "DEF,LAP,NEW,PRE");
}

TEST_F(AuditLog, WithoutAPoolWritesDoNothingAndReadsAreEmpty) {
  // A service without a pool is a valid state: writes return quietly and reads give an empty page
  // with total 0.
  AuditService none(nullptr, bank_.main() + "_pelaporan");
  EXPECT_NO_THROW(none.EnsureTable(ctx_));
  EXPECT_NO_THROW(none.LogBatch(ctx_, Many(2)));
  EXPECT_NO_THROW(none.LogAdjustment(ctx_, Entry("SLIK", "F01", "slik_f01", "X")));
  EXPECT_NO_THROW(none.ClearByPeriode(ctx_, "SLIK", "202511", ""));
  const auto page = none.GetAdjustments(ctx_, "", "", "", "", 50, 0);
  EXPECT_TRUE(page.entries.empty());
  EXPECT_EQ(page.total, 0);
  none.SetDB(nullptr);
  // A pool set later takes effect at once. The single row counted below is the one written after
  // this, so the earlier writes were dropped and not kept for later.
  none.SetDB(bank_.pools().GetMain());
  none.LogAdjustment(ctx_, Entry("SLIK", "F01", "slik_f01", "X"));
  EXPECT_EQ(Rows(), 1);
}

TEST_F(AuditLog, AFailingSingleEntryIsLoggedAndThrown) {
  LogCapture log;
  // One character over the varchar(20) of modul. The error line must name modul, form and record,
  // so that the lost entry can be identified from the log.
  auto e = Entry(std::string(21, 'S'), "F01", "slik_f01", "REK9");
  EXPECT_THROW(audit_.LogAdjustment(ctx_, e), std::exception);
  EXPECT_EQ(log.Starting("❌ [AUDIT] Gagal menyimpan log adjustment (" + std::string(21, 'S') +
                         " F01 REK9): ")
                .size(),
            1u);
  EXPECT_EQ(Rows(), 0);
}

TEST_F(AuditLog, TheEndpointFindsAFormByItsAliasesAndPagesFromTheCap) {
  // Stored in the order A to G, so the newest-first answers read backwards through the alphabet.
  audit_.LogBatch(ctx_, {
                            Entry("LAPBUL", "0600", "lbi_2018_05", "A"),
                            Entry("LAPBUL", "form0600", "x", "B"),
                            Entry("LAPBUL", "x", "lbi_2018_06", "C"),
                            Entry("LAPBUL", "0601", "x", "D"),
                            Entry("LAPBUL", "0601", "lbi_2018_06_1", "E"),
                            Entry("SLIK", "F01", "slik_f01", "F", "KODE_DEFAULT"),
                            Entry("SLIK", "0600", "x", "G"),
                        });
  // Joins the record ids in the order of the reply, so one comparison checks both the filter and
  // the sorting.
  auto records = [&](const std::string& query) {
    Reply r = bank_.Api("GET", "/api/audit/adjustments" + query);
    EXPECT_EQ(r.status, 200) << r.raw;
    std::string ids;
    for (const auto& e : r.body["data"]) ids += e["record_id"].get<std::string>();
    return ids;
  };
  // One form is found under several spellings: A by form_code 0600, B by form0600 and C by its
  // table name. G has the same form code but another modul. E stays out because table names are
  // compared whole, not by their beginning.
  EXPECT_EQ(records("?modul=LAPBUL&formCode=lbi_2018_06"), "CBA");
  EXPECT_EQ(records("?modul=LAPBUL&formCode=lbi_2018_06_1"), "E");
  EXPECT_EQ(records("?formCode=F01"), "F");
  // F6 is another alias of the same form. Without a modul filter, G from SLIK joins in.
  EXPECT_EQ(records("?formCode=F6"), "GCBA");
  // A period without entries is a normal reply with status 200 and empty data, not an error.
  EXPECT_EQ(records("?periode=209901"), "");

  Reply r = bank_.Api("GET", "/api/audit/adjustments?modul=SLIK&formCode=F01");
  ASSERT_EQ(r.body["data"].size(), 1u);
  std::vector<std::string> keys;
  // Compares the order of the keys as well as their names, so moving a field in the reply breaks
  // this test.
  for (const auto& [k, v] : r.body.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"success", "data", "total", "page", "limit"}));
  const auto& e = r.body["data"][0];
  std::vector<std::string> entry_keys;
  for (const auto& [k, v] : e.items()) entry_keys.push_back(k);
  EXPECT_EQ(entry_keys,
            (std::vector<std::string>{"id", "modul", "periode", "prefix_table", "form_code",
                                      "table_name", "record_id", "field_name", "tipe_penyesuaian",
                                      "nilai_awal", "nilai_baru", "keterangan", "created_at"}));
  EXPECT_EQ(e["nilai_awal"], "");
  EXPECT_EQ(e["tipe_penyesuaian"], "KODE_DEFAULT");
  const std::string created = e["created_at"].get<std::string>();
  // Date and time joined by T, with an optional fraction and a required zone, either Z or an
  // offset such as +07:00.
  EXPECT_TRUE(std::regex_match(
      created, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?(Z|[+-]\d\d:\d\d))")))
      << created;
  EXPECT_EQ(r.body["success"], true);
  EXPECT_EQ(r.body["total"], 1);
  EXPECT_EQ(r.body["page"], 1);
  EXPECT_EQ(r.body["limit"], 50);
}

TEST_F(AuditLog, PagingCapsTheLimitBeforeTheOffset) {
  audit_.LogBatch(ctx_, Many(1500));
  // The id is read from the table and not computed, since auto-increment ids may have gaps after
  // multi-row inserts.
  const std::string newest_first_id_of_page2 =
      bank_.One("SELECT id FROM " + bank_.R("sys_audit_adjustment") +
                " ORDER BY id DESC LIMIT 1 OFFSET 1000");
  // The limit of 5000 is cut to 1000 first, so page 2 starts at offset 1000 and holds the
  // remaining 500 of 1500 rows. An offset taken from the uncapped limit would be 5000 and give an
  // empty page.
  Reply r = bank_.Api("GET", "/api/audit?limit=5000&page=2");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body["limit"], 1000);
  EXPECT_EQ(r.body["page"], 2);
  EXPECT_EQ(r.body["total"], 1500);
  ASSERT_EQ(r.body["data"].size(), 500u);
  EXPECT_EQ(std::to_string(r.body["data"][0]["id"].get<int64_t>()), newest_first_id_of_page2);

  for (const char* path :
       {"/api/audit/adjustments", "/api/audit", "/api/audit/", "/api/adjustments"}) {
    // A page that is no number and a negative limit fall back to the defaults 1 and 50 instead of
    // causing an error, on each of the four paths.
    Reply d = bank_.Api("GET", std::string(path) + "?page=abc&limit=-3");
    EXPECT_EQ(d.status, 200) << path;
    EXPECT_EQ(d.body["page"], 1) << path;
    EXPECT_EQ(d.body["limit"], 50) << path;
    EXPECT_EQ(d.body["data"].size(), 50u) << path;
    EXPECT_EQ(d.body["data"][0]["record_id"], "REK1499") << path;
  }
}

TEST_F(AuditLog, ReadsFallBackToTheCoreTableAndRecreateAMissingOne) {
  // The row goes into the fallback table and leaves out prefix_table, nilai_awal and nilai_baru,
  // so the first takes its default '' and the other two are NULL.
  bank_.Exec("INSERT INTO " + bank_.M("sys_audit_adjustment") +
             " (modul, periode, form_code, table_name, field_name, tipe_penyesuaian) VALUES "
             "('SCV', '202511', 'updateData', 'scv', 'f', 'KODE_DEFAULT')");
  bank_.Exec("DROP TABLE " + bank_.R("sys_audit_adjustment"));
  auto page = audit_.GetAdjustments(ctx_, "SCV", "", "", "", 10, 0);
  EXPECT_EQ(page.total, 1);
  ASSERT_EQ(page.entries.size(), 1u);
  EXPECT_EQ(page.entries[0].prefix_table, "");
  EXPECT_EQ(page.entries[0].nilai_awal, "") << "NULL read as empty";

  // Now neither table is left. The read must still answer with an empty page, and the reporting
  // table must exist afterwards.
  bank_.Exec("DROP TABLE " + bank_.M("sys_audit_adjustment"));
  page = audit_.GetAdjustments(ctx_, "", "", "", "", 10, 0);
  EXPECT_EQ(page.total, 0);
  EXPECT_TRUE(page.entries.empty());
  EXPECT_EQ(bank_.Count("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ? AND "
                        "table_name = 'sys_audit_adjustment'",
                        {bank_.main() + "_pelaporan"}),
            1)
      << "created again";
}

// A fresh installation: the reporting database does not exist when the service starts; the
// start-up patch creates it later, and the first writes then create the table themselves.
TEST(AuditFreshInstallation, TheFirstWritesCreateTheTable) {
  // Does not use the AuditLog fixture, whose SetUp would already create the reporting database.
  Bank bank;
  AuditService audit(bank.pools().GetMain(), bank.main() + "_pelaporan");
  Context ctx;
  // Constructing the service without the database succeeds; only creating the table fails.
  EXPECT_THROW(audit.EnsureTable(ctx), std::exception);
  bank.Exec("CREATE DATABASE " + bank.main() + "_pelaporan");
  // EnsureTable is not called again after its failure, so the batch has to create the table by
  // itself.
  audit.LogBatch(ctx, Many(3));
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + bank.R("sys_audit_adjustment")), 3);

  // The table is dropped before each kind of write, because each must recover from its absence
  // separately.
  bank.Exec("DROP TABLE " + bank.R("sys_audit_adjustment"));
  audit.LogAdjustment(ctx, Entry("SLIK", "F01", "slik_f01", "X"));
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + bank.R("sys_audit_adjustment")), 1);

  bank.Exec("DROP TABLE " + bank.R("sys_audit_adjustment"));
  // There is nothing to clear, but the call creates the table again: the plain DROP TABLE further
  // down relies on that.
  EXPECT_NO_THROW(audit.ClearByPeriode(ctx, "SLIK", "202511", ""));

  // On the caller's transaction the table is made on another connection: the caller's own
  // statement before it is still undone by its rollback.
  bank.Exec("DROP TABLE " + bank.R("sys_audit_adjustment"));
  bank.Exec("CREATE TABLE " + bank.M("koreksi") + " (id INT PRIMARY KEY)");
  {
    db::Conn conn = bank.pools().GetMain()->Acquire();
    db::Tx tx(conn);
    conn.Exec("INSERT INTO koreksi VALUES (1)");
    audit.LogBatch(ctx, conn, Many(2));
    // In MariaDB, CREATE TABLE implicitly commits the open transaction of its own connection. Run
    // on the caller's connection it would make row 1 visible here.
    EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + bank.M("koreksi")), 0) << "not committed by DDL";
  }
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + bank.M("koreksi")), 0);
  // The count can only succeed if the table exists, so the table outlasts the rollback while its
  // two entries do not.
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + bank.R("sys_audit_adjustment")), 0);
}

}  // namespace
}  // namespace rovalt::testing
