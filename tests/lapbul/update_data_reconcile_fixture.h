/*
 * Gives each test its own scratch database, where it writes form rows, runs a step and reads back
 * the outcome. SetUp creates the tables, points job_ at the log store and the audit service, and
 * takes conn_ from the pool. Run and RunNoted pack these members into a step context and call the
 * operation, while Exec, One and Col go through the pool. Entries and Warnings read the two
 * records a step leaves, its audit rows and its log lines. Several runs in one test add to the
 * same log and audit table, so callers clear or count past them.
 */
#pragma once
// A small report of the test's own for the combined-office, balance and reconciliation steps: a
// scratch reporting database holding the report's form tables (only the columns these steps
// touch), its audit table, and a step context on one connection, called directly.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "modules/common/audit_service.h"
#include "modules/lapbul/lapbul_rekap.h"
#include "modules/lapbul/update_data/ud_reconcile.h"
#include "modules/lapbul/worker_service.h"
#include "pkg/database/database.h"
#include "pkg/progress/progress.h"
#include "scratch_db.h"
#include "pkg/utils/cat.h"

namespace rovalt::testing {

class UdReport : public ::testing::Test {
 protected:
  // Must agree with job_.periode: the tables, the stem and the audit rows that Entries checks are
  // all keyed by it. Form "01" becomes the table 202511_0_lbi_2018_01.
  static constexpr const char* kPrefix = "202511_0";

  void SetUp() override {
    db_ = std::make_unique<PooledScratchDb>();
    // Shared by the position forms; 01 and 02 add saldo_real to it. Amounts have two decimals, so
    // sums are exact to the cent and read back as text such as "1200.00".
    const std::string pos =
        "id INT AUTO_INCREMENT PRIMARY KEY, flag_detail VARCHAR(3), sandi_kantor VARCHAR(3), "
        "sandi_pos VARCHAR(20), deskripsi VARCHAR(255), jumlah DECIMAL(20,2), saldo_nomin "
        "DECIMAL(20,2), selisih DECIMAL(20,2), saldo_temp DECIMAL(20,2)";
    const std::string amount = " DECIMAL(20,2)";
    // Keyed by the form code that T() takes. Besides id the columns accept NULL, so a test inserts
    // just the ones its case needs.
    const std::map<std::string, std::string> forms = {
        {"01", pos + ", saldo_real DECIMAL(20,2)"},
        {"01_1", pos},
        {"02", pos + ", saldo_real DECIMAL(20,2)"},
        {"09", pos},
        {"10", pos},
        {"14", pos},
        {"09_1",
         "id INT AUTO_INCREMENT PRIMARY KEY, sandi_kantor VARCHAR(3), uraian VARCHAR(255), "
         "jumlah DECIMAL(20,2)"},
        {"14_1",
         "id INT AUTO_INCREMENT PRIMARY KEY, sandi_kantor VARCHAR(3), uraian VARCHAR(255), "
         "jumlah DECIMAL(20,2)"},
        {"05",
         "id INT AUTO_INCREMENT PRIMARY KEY, sandi_kantor VARCHAR(3), sandi_bank "
         "VARCHAR(20), jenis VARCHAR(5), jumlah DECIMAL(20,2), cad_kerugian_penurunan "
         "DECIMAL(20,2), pbyad DECIMAL(20,2)"},
        {"06",
         "id INT AUTO_INCREMENT PRIMARY KEY, sandi_kantor VARCHAR(3), no_rekening "
         "VARCHAR(30), baki_debet DECIMAL(20,2), plafond_awal DECIMAL(20,2), "
         "provisi_belum_diamor DECIMAL(20,2), biaya_trans_blm_diamor DECIMAL(20,2), "
         "pend_bunga_ditguhkan DECIMAL(20,2), cad_kerugian_restruk DECIMAL(20,2), "
         "cad_kerugian_penurunan DECIMAL(20,2), pbyad DECIMAL(20,2), nilai_agun_liquid "
         "DECIMAL(20,2), nilai_agun_non_liquid DECIMAL(20,2), baki_debet_netto "
         "DECIMAL(20,2)"},
        {"06_1",
         "id INT AUTO_INCREMENT PRIMARY KEY, sandi_kantor VARCHAR(3), no_rekening "
         "VARCHAR(30), nilai_yg_diperhtngkan_liq DECIMAL(20,2), "
         "nilai_yg_dperhtngkan_non_liq DECIMAL(20,2)"},
        {"07",
         "id INT AUTO_INCREMENT PRIMARY KEY, sandi_kantor VARCHAR(3), jenis_agunan "
         "VARCHAR(10), alamat_agunan VARCHAR(255), jumlah DECIMAL(20,2), "
         "nilai_bersih_yg_direalisasikan DECIMAL(20,2)"},
        {"08",
         "id INT AUTO_INCREMENT PRIMARY KEY, sandi_kantor VARCHAR(3), jenis_aset "
         "VARCHAR(10), biaya_perolehan DECIMAL(20,2), akum_penyusutan DECIMAL(20,2), "
         "nilai_tercatat DECIMAL(20,2)"},
        {"11",
         "id INT AUTO_INCREMENT PRIMARY KEY, sandi_kantor VARCHAR(3), no_rekening "
         "VARCHAR(30), nominal DECIMAL(20,2), biaya_transaksi DECIMAL(20,2), jumlah "
         "DECIMAL(20,2)"},
        {"12",
         "id INT AUTO_INCREMENT PRIMARY KEY, sandi_kantor VARCHAR(3), no_rekening "
         "VARCHAR(30), nominal DECIMAL(20,2), biaya_transaksi DECIMAL(20,2), jumlah "
         "DECIMAL(20,2)"},
        {"13",
         "id INT AUTO_INCREMENT PRIMARY KEY, sandi_kantor VARCHAR(3), no_rekening "
         "VARCHAR(30), nominal DECIMAL(20,2), biaya_transaksi DECIMAL(20,2), jumlah "
         "DECIMAL(20,2)"},
        {"00_6", "id INT AUTO_INCREMENT PRIMARY KEY, jenis_modal VARCHAR(5), jumlah DECIMAL(20,2)"},
        {"00_7",
         "id INT AUTO_INCREMENT PRIMARY KEY, nomor_cif VARCHAR(20), baki_debet "
         "DECIMAL(20,2), biaya_trans_belum_diamort DECIMAL(20,2), "
         "diskonto_belum_diamortisasi DECIMAL(20,2)"},
    };
    for (const auto& [form, cols] : forms) Exec("CREATE TABLE " + T(form) + " (" + cols + ")");
    audit_ = std::make_unique<service::AuditService>(db_->pool(), db_->name());
    // The table must exist before a step runs, because Entries and the tests' own DELETE
    // statements query it by name.
    audit_->EnsureTable(Context());
    // Warnings() looks the log up under this same code.
    job_.code = "updatedata";
    job_.periode = "202511";
    job_.prefix = kPrefix;
    // job_ takes bare pointers here; store_ and audit_ stay owned by the fixture and have to
    // outlive each step.
    job_.store = &store_;
    job_.audit_service = audit_.get();
    // Held until TearDown, so session settings a test makes on conn_ still apply when its step
    // runs, and the pool's other calls use a different connection.
    conn_ = std::make_unique<db::Conn>(db_->pool()->Acquire());
    stem_ = lapbul::FormTableStem(db_->name(), kPrefix);
  }

  void TearDown() override {
    // The connection and the audit service were built on db_'s pool, so they go first and the
    // database last.
    conn_.reset();
    audit_.reset();
    db_.reset();
  }

  // The report's table of a form, quoted.
  std::string T(const std::string& form) const {
    return "`" + db_->name() + "`.`" + std::string(kPrefix) + "_lbi_2018_" + form + "`";
  }
  void Exec(const std::string& sql) { db_->pool()->Exec(sql); }
  // The first column of the first row, "NULL" for SQL NULL, "" for no row.
  std::string One(const std::string& sql) {
    // The value is taken as text, so a column holding the word NULL looks the same as SQL NULL.
    const db::ResultSet rs = db_->pool()->Query(sql);
    if (rs.rows.empty()) return "";
    return rs.rows[0][0].value_or("NULL");
  }
  // Keeps the query's row order and gives an empty list for no row.
  std::vector<std::string> Col(const std::string& sql) {
    std::vector<std::string> out;
    for (const db::Row& r : db_->pool()->Query(sql).rows) out.push_back(r[0].value_or("NULL"));
    return out;
  }

  // Runs an operation as the step `name` of office `office`.
  void Run(lapbul::update_data::UdOperation op, const std::string& name = "Langkah Uji",
           const std::string& office = "") {
    // Copied into the fixture so that the name outlives the caller's argument while the step uses
    // it.
    name_ = name;
    lapbul::update_data::UdStep s{job_, *conn_, stem_, kantor01_, registered_, name_, office};
    op(s);
  }
  // The same as a run of the pipeline makes it, keeping what it finds in `notes`.
  void RunNoted(lapbul::update_data::UdOperation op, const std::string& name,
                lapbul::update_data::RunNotes& notes) {
    name_ = name;
    // The notes stay the caller's; passing the same object to a later run lets that step see what
    // an earlier one stored.
    lapbul::update_data::UdStep s{job_, *conn_, stem_, kantor01_, registered_, name_, "", &notes};
    op(s);
  }

  // The audit entries of the correction type, oldest first, as
  // "form|table|record|field|old|new|text"; each must carry the module, period and prefix.
  std::vector<std::string> Entries() {
    std::vector<std::string> out;
    for (const db::Row& r :
         db_->pool()
             ->Query("SELECT form_code, table_name, record_id, field_name, nilai_awal, nilai_baru, "
                     "keterangan, modul, periode, prefix_table FROM `" +
                     db_->name() +
                     "`.sys_audit_adjustment WHERE tipe_penyesuaian = 'PENYESUAIAN_SELISIH' "
                     "ORDER BY id")
             .rows) {
      std::string line;
      // Columns 0 to 6 make the line, with no bar before the first: "form1200|lbi_2018_12|rek:D4,
      // ktr:002|nominal|0.20|0.21|" and then the text.
      for (size_t i = 0; i < 7; ++i) line += utils::Cat({i ? "|" : "", r[i].value_or("NULL")});
      out.push_back(line);
      // These checks report without stopping, so the caller still gets the full list to compare.
      EXPECT_EQ(r[7].value_or(""), "LAPBUL") << line;
      EXPECT_EQ(r[8].value_or(""), "202511") << line;
      EXPECT_EQ(r[9].value_or(""), kPrefix) << line;
    }
    return out;
  }

  // The lines the steps added to the job's progress log that carry "⚠️".
  std::vector<std::string> Warnings() const {
    std::vector<std::string> out;
    // Covers the whole life of the test. A test with several cases notes the size beforehand and
    // looks at what follows it.
    for (const std::string& line : store_.Get("updatedata").logs)
      if (line.find("⚠️") != std::string::npos) out.push_back(line);
    return out;
  }

  std::unique_ptr<PooledScratchDb> db_;
  std::unique_ptr<service::AuditService> audit_;
  progress::Store store_;
  lapbul::Job job_;
  std::unique_ptr<db::Conn> conn_;
  std::string stem_;
  std::string name_;
  // Contains "000", which the tests use as the combined office; registered_ leaves it out.
  std::vector<std::string> kantor01_ = {"002", "001", "000"};
  std::vector<std::string> registered_ = {"001", "002"};
};

}  // namespace rovalt::testing
