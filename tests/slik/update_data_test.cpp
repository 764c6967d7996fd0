// The data update step: its corrections as one table, then the whole step on a demo bank filled
// by the generator plus a few fixture rows (values before and after, audit entries with their
// texts, duplicate survivors, shared collateral, restructuring), a second run that changes
// nothing, office codes that chain, and a stop that leaves every table and the audit log as the
// calculation left them.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "demo_bank_fixture.h"
#include "modules/common/audit_service.h"
#include "modules/slik/pipeline/update_data_statements.h"
#include "http/router.h"
#include "modules/slik/pipeline/perhitungan_worker.h"
#include "modules/slik/pipeline/slik_hitung_handler.h"
#include "modules/slik/pipeline/tableprep_worker.h"
#include "modules/slik/pipeline/update_data_worker.h"
#include "modules/slik/pipeline/update_default_worker.h"
#include "modules/slik/pipeline/worker_service.h"

namespace rovalt::testing {
namespace {

using slik::pipeline::StepArgs;
using slik::pipeline::UdBind;
using slik::pipeline::UdKind;
using slik::pipeline::UdStatement;
using slik::pipeline::UpdateDataWorker;

TEST(SlikUpdateDataTable, CorrectionsInOrderWithTheirAuditsAndBinds) {
  std::vector<int> numbers;
  std::set<int> audited;
  slik::pipeline::UdSqlContext c;
  c.pelaporan = "bank_pelaporan";
  c.prefix = "202512_0";
  c.core_quoted = "`bank`";
  c.akad_column = "no_spk_akhir";
  for (const bool widened : {false, true})
    for (const bool restruk : {false, true}) {
      c.widened = widened;
      c.restruk_table = restruk;
      for (const UdStatement& s : slik::pipeline::UpdateDataStatements()) {
        const std::string sql = slik::pipeline::ExpandUpdateDataSql(
            std::string(s.prep) + " " + std::string(s.join) + " " + std::string(s.assignment) +
                " " + std::string(s.condition),
            c);
        EXPECT_EQ(sql.find('{'), std::string::npos) << s.number << ": " << sql;
        if (s.bind == UdBind::kNone) EXPECT_EQ(sql.find('?'), std::string::npos) << s.number;
        else EXPECT_NE(sql.find('?'), std::string::npos) << s.number;
        // A join on either of two columns would compare every pair of rows.
        EXPECT_EQ(sql.find("OR x.no_rekening"), std::string::npos) << s.number;
        EXPECT_EQ(sql.find("FLOOR(my_kode_trans/10)=8") != std::string::npos ||
                      sql.find("FLOOR(k.my_kode_trans/10)=8") != std::string::npos,
                  widened && sql.find("my_kode_trans") != std::string::npos)
            << s.number;
        if (!widened && !restruk) {
          numbers.push_back(s.number);
          if (s.kind == UdKind::kAudit) {
            ASSERT_NE(s.audit, nullptr) << s.number;
            audited.insert(s.number);
          }
        }
      }
    }
  // 1..70 in order, correction 5 as one statement for each of its seven columns, 55 and 56 one
  // for each of the facility's two account numbers.
  std::vector<int> expected;
  for (int i = 1; i <= 70; ++i)
    for (int k = 0; k < (i == 5 ? 7 : i == 55 || i == 56 ? 2 : 1); ++k) expected.push_back(i);
  EXPECT_EQ(numbers, expected);
  EXPECT_EQ(audited, (std::set<int>{35, 45, 47, 51}));
  EXPECT_EQ(slik::pipeline::RestrukRule(true, "r"),
            "(FLOOR(r.my_kode_trans/10)=6 OR FLOOR(r.my_kode_trans/10)=8)");
  EXPECT_EQ(slik::pipeline::RestrukRule(false, ""), "FLOOR(my_kode_trans/10)=6");
  UpdateDataWorker::Summary s{10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12};
  EXPECT_EQ(UpdateDataWorker::SummaryLine(s),
            "📊 Hasil Akhir UpdateData: F01=10 (C=1, U=2 | k00=3, k02=4, k03=5, lain=6), F06=7 | "
            "D01=8 (C=9, U=11, T=12)");
}

// --- The step on a demo bank ------------------------------------------------------------------

constexpr const char* kPrefix = "202512_0";
constexpr const char* kNine[] = {"a01", "d01", "d02", "f01", "f02", "f06", "k01", "m01", "p01"};

class UdRun {
 public:
  explicit UdRun(DemoBank& bank)
      : bank_(bank),
        pool_(db::Pool::Create(TestDatabase(bank.main()))),
        audit_(pool_, bank.main() + "_pelaporan"),
        worker_(pool_, bank.sysparam, bank.main()) {
    for (const auto& row :
         bank.Query("SELECT keyname, keyvalue FROM `" + bank.main() + "_sys`.sys_mysysid").rows)
      if (row[0]) bank.sysparam.values[*row[0]] = row[1].value_or("");
    audit_.EnsureTable(Context());
    worker_.SetAuditService(&audit_);
    worker_.AddStep(
        "UpdateData",
        [this](const StepArgs& a) {
          auto w = std::make_unique<UpdateDataWorker>(a);
          w->SetPasses(passes);
          w->SetPhaseHook([this, self = w.get()](int pct, const Context& ctx) {
            {
              std::lock_guard lk(mu_);
              percents.push_back(pct);
              statements = self->StatementCount();
            }
            if (hook) hook(pct, ctx);
          });
          return w;
        },
        false);
  }
  progress::ProgressState Run() {
    {
      std::lock_guard lk(mu_);
      percents.clear();
    }
    worker_.Start("UpdateData", "202512", kPrefix, "YA", {});
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (worker_.IsRunning("UpdateData") && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return worker_.store().Get("UpdateData");
  }
  std::string Q(const std::string& seg) const {
    return "`" + bank_.main() + "_pelaporan`.`" + std::string(kPrefix) + "_slik_" + seg + "`";
  }
  std::string M(const std::string& t) const { return "`" + bank_.main() + "`.`" + t + "`"; }
  std::string Audit() const { return "`" + bank_.main() + "_pelaporan`.sys_audit_adjustment"; }
  std::string Checksums() {
    std::string out;
    for (const char* seg : kNine) {
      auto rs = bank_.Query("CHECKSUM TABLE " + Q(seg));
      out += seg + std::string("=") + rs.rows[0][1].value_or("NULL") + " ";
    }
    return out;
  }
  // Keeps the nine tables as they are, for Restore to put back: the tables as the calculation
  // leaves them for a complete run's data update.
  void Keep() {
    for (const char* seg : kNine) {
      bank_.Exec("DROP TABLE IF EXISTS " + Kept(seg));
      bank_.Exec("CREATE TABLE " + Kept(seg) + " LIKE " + Q(seg));
      bank_.Exec("INSERT INTO " + Kept(seg) + " SELECT * FROM " + Q(seg));
    }
  }
  void Restore() {
    for (const char* seg : kNine) {
      bank_.Exec("DELETE FROM " + Q(seg));
      bank_.Exec("INSERT INTO " + Q(seg) + " SELECT * FROM " + Kept(seg));
    }
  }
  std::string Kept(const std::string& seg) const {
    return "`" + bank_.main() + "_pelaporan`.`udkeep_" + seg + "`";
  }
  int64_t AuditCount(const std::string& where = "1") {
    return bank_.Count("SELECT COUNT(*) FROM " + Audit() + " WHERE prefix_table = '" + kPrefix +
                       "' AND (" + where + ")");
  }
  // The last log line holding `start`, from there on.
  static std::string Line(const progress::ProgressState& st, const std::string& start) {
    for (auto l = st.logs.rbegin(); l != st.logs.rend(); ++l)
      if (l->find(start) != std::string::npos) return l->substr(l->find(start));
    return "<none>";
  }
  std::vector<int> Percents() {
    std::lock_guard lk(mu_);
    return percents;
  }
  // Every row of the tables the step writes (the nine, the debtor history) and of its audit
  // entries, each over all its columns, sorted: equal whatever order the rows were written in.
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    auto add = [&](const std::string& name, const std::string& sql) {
      std::vector<std::string> rows;
      for (const auto& row : bank_.Query(sql).rows) {
        std::string line = name;
        for (const auto& v : row) line += v ? "|" + *v : "|<NULL>";
        rows.push_back(line);
      }
      std::sort(rows.begin(), rows.end());
      out.insert(out.end(), rows.begin(), rows.end());
    };
    for (const char* seg : kNine) add(seg, "SELECT * FROM " + Q(seg));
    add("history_debitur", "SELECT * FROM " + Q("history_debitur"));
    add("audit", "SELECT modul, periode, prefix_table, form_code, table_name, record_id, field_name, "
                 "tipe_penyesuaian, nilai_awal, nilai_baru, keterangan FROM " + Audit() +
                 " WHERE prefix_table = '" + std::string(kPrefix) + "'");
    return out;
  }
  slik::pipeline::WorkerService& runner() { return worker_; }
  std::function<void(int, const Context&)> hook;
  bool passes = true;  // the worker's SetPasses
  int statements = 0;   // the worker's StatementCount at its last phase

 private:
  DemoBank& bank_;
  db::PoolPtr pool_;
  service::AuditService audit_;
  slik::pipeline::WorkerService worker_;
  std::mutex mu_;
  std::vector<int> percents;
};

// The summary line the step must end with, from independent counts of the tables.
std::string CountedSummary(DemoBank& bank, const std::string& f01, const std::string& f06,
                           const std::string& d01) {
  auto n = [&](const std::string& table, const std::string& where) {
    return std::to_string(bank.Count("SELECT COUNT(*) FROM " + table + " WHERE " + where));
  };
  return "📊 Hasil Akhir UpdateData: F01=" + n(f01, "1") + " (C=" + n(f01, "operasi_data = 'C'") +
         ", U=" + n(f01, "operasi_data = 'U'") + " | k00=" + n(f01, "kode_kondisi = '00'") +
         ", k02=" + n(f01, "kode_kondisi = '02'") + ", k03=" + n(f01, "kode_kondisi = '03'") +
         ", lain=" + n(f01, "kode_kondisi IS NULL OR kode_kondisi NOT IN ('00', '02', '03')") +
         "), F06=" + n(f06, "1") + " | D01=" + n(d01, "1") + " (C=" + n(d01, "operasi_data = 'C'") +
         ", U=" + n(d01, "operasi_data = 'U'") + ", T=" + n(d01, "operasi_data = 'T'") + ")";
}

// A report of the demo bank filled by the generator.
void Fill(DemoBank& bank) {
  auto r = Call(bank.handler(), &slik::SlikHandler::CreateLaporan, R"({"tahun":2025,"bulan":12})");
  ASSERT_EQ(r.json["responseCode"], "00") << r.body;
  bank.Run(std::string("--fill-slik ") + kPrefix + " --seed 7");
}

TEST(SlikUpdateDataDemoBank, CorrectionsAuditSummaryAndASecondRunChangesNothing) {
  DemoBank bank;
  ASSERT_NO_FATAL_FAILURE(Fill(bank));
  UdRun run(bank);
  const std::string d01 = run.Q("d01"), f01 = run.Q("f01"), a01 = run.Q("a01");
  const std::string any_cif = bank.Scalar("SELECT cif FROM " + d01 + " ORDER BY id LIMIT 1");
  bank.Exec("INSERT INTO " + d01 +
            " (cif, status_perkawinan_debitur, nik_pasangan, nama_pasangan, no_telepon, "
            "no_telepon_genggam, tempat_bekerja, alamat_tempat_bekerja, alamat, nama_lengkap, "
            "operasi_data) VALUES ('UDX1', '2', '3201', 'SITI', '', '0812', NULL, 'Jl. #5', "
            "'Jl Mawar 1', 'BUDI `ANTO', 'U')");
  const std::string f01_cols =
      " (no_rekening, cif, baki_debet, kode_valuta, nilai_dalam_mata_uang_asal, "
      "kode_sifat_kredit, take_over_dari, kode_kolektibilitas, kode_sebab_macet, tanggal_macet, "
      "no_rekening_cbs, frekuensi_restrukturisasi, operasi_data) VALUES ";
  bank.Exec("INSERT INTO " + f01 + f01_cols +
            "('UDR1', 'UDX1', 100, 'XYZ', 5, '2', '', '5', '', '2025-12-01', NULL, 0, 'U'),"
            "('12.34-5', 'UDX1', 100, 'IDR', 7, '9', NULL, '1', '01', '2025-01-01', NULL, 0, 'U'),"
            "('12345', 'UDX1', 100, 'usd ', 7, '9', NULL, '1', '', NULL, NULL, 0, 'U'),"
            "('UDR2', 'NODEBT1', 0, 'IDR', 0, '9', NULL, '1', '', NULL, NULL, 0, 'U'),"
            "('UDR3', 'NODEBT2', 100, 'IDR', 0, '9', NULL, '1', '', NULL, NULL, 0, 'U'),"
            "('UDR4', 'UDX1', 300, 'IDR', 0, '9', NULL, '1', '', NULL, NULL, 0, 'U'),"
            "('UDR5', '" + any_cif + "', 100, 'IDR', 0, '9', NULL, '1', '', NULL, 'UDK5', 0, 'U'),"
            "('UDR6', 'UDX1', 100, 'IDR', 0, '9', NULL, '5', '', '2026-03-01', NULL, 0, 'U')");
  bank.Exec("INSERT INTO " + a01 +
            " (kode_register_agunan, no_rekening, cif, status_paripasu, prosentase_paripasu, "
            "operasi_data, bukti_kepemilikan, alamat_agunan) VALUES "
            "('UD.REG-1', 'UDR1', 'UDX1', 'T', 0, 'U', '-', NULL),"
            "('UD REG_1', 'UDR4', 'UDX1', 'T', 0, 'U', 'SHM 12', 'Jl Kenanga 9')");
  // Account UDK5 restructured twice, recorded in the core and in the restructuring table.
  bank.Exec("INSERT INTO " + run.M("kretrans") +
            " (kretrans_id, no_rekening, tgl_trans, my_kode_trans, kode_trans) VALUES "
            "(990001, 'UDK5', '2025-03-10', 61, '061'), (990002, 'UDK5', '2025-09-01', 61, '061')");
  bank.Exec("CREATE TABLE IF NOT EXISTS `" + bank.main() + "_pelaporan`.`" + kPrefix +
            "_slik_rest` (no_rekening VARCHAR(25), tgl_trans DATE)");
  bank.Exec("INSERT INTO `" + bank.main() + "_pelaporan`.`" + kPrefix +
            "_slik_rest` VALUES ('UDK5', '2025-03-10'), ('UDK5', '2025-09-01')");

  run.Keep();
  // No entry is written while the step's transaction is open.
  int64_t audit_during = -1;
  run.hook = [&](int pct, const Context&) {
    if (pct == 95) audit_during = run.AuditCount();
  };
  auto st = run.Run();
  ASSERT_EQ(st.status, "done") << st.message;
  EXPECT_EQ(run.Percents(), (std::vector<int>{5, 10, 15, 20, 30, 50, 60, 70, 80, 85, 90, 95, 100}));
  EXPECT_EQ(UdRun::Line(st, "✅ Selesai. Update Data SLIK completed."),
            "✅ Selesai. Update Data SLIK completed.");
  EXPECT_EQ(audit_during, 0);

  // The summary's twelve numbers, counted independently.
  EXPECT_EQ(UdRun::Line(st, "📊 Hasil Akhir UpdateData: "), CountedSummary(bank, f01, run.Q("f06"), d01));

  // Values before -> after.
  struct Case {
    const char* what;
    std::string sql;
    const char* want;
  } cases[] = {
      {"4 workplace fallback", "SELECT tempat_bekerja FROM " + d01 + " WHERE cif = 'UDX1'", "NA"},
      {"4 workplace address", "SELECT alamat_tempat_bekerja FROM " + d01 + " WHERE cif = 'UDX1'", "Jl. 5"},
      {"1 mobile as phone", "SELECT no_telepon FROM " + d01 + " WHERE cif = 'UDX1'", "0812"},
      {"5 backquote", "SELECT nama_lengkap FROM " + d01 + " WHERE cif = 'UDX1'", "BUDI 'ANTO"},
      {"36 spouse of unmarried", "SELECT CONCAT(nik_pasangan, '|', nama_pasangan, '|', "
       "COALESCE(tanggal_lahir_pasangan, 'NULL')) FROM " + d01 + " WHERE cif = 'UDX1'", "||NULL"},
      {"25 unknown currency", "SELECT CONCAT(kode_valuta, '|', CAST(nilai_dalam_mata_uang_asal AS SIGNED)) FROM " +
       f01 + " WHERE no_rekening = 'UDR1'", "IDR|0"},
      {"25 lower-case usd stays", "SELECT kode_valuta FROM " + f01 + " WHERE no_rekening = '12345'", "usd "},
      {"46 takeover without bank", "SELECT kode_sifat_kredit FROM " + f01 + " WHERE no_rekening = 'UDR1'", "9"},
      {"69 bad without cause", "SELECT kode_sebab_macet FROM " + f01 + " WHERE no_rekening = 'UDR1'", "99"},
      {"67 not bad", "SELECT CONCAT(COALESCE(tanggal_macet, 'NULL'), '|', kode_sebab_macet) FROM " +
       f01 + " WHERE no_rekening = '12345'", "NULL|"},
      {"48 no debtor, balance 0", "SELECT COUNT(*) FROM " + f01 + " WHERE no_rekening = 'UDR2'", "0"},
      {"48 no debtor, balance", "SELECT COUNT(*) FROM " + f01 + " WHERE no_rekening = 'UDR3'", "1"},
      {"dedup keeps the clean row", "SELECT GROUP_CONCAT(no_rekening) FROM " + f01 +
       " WHERE no_rekening IN ('12.34-5', '12345')", "12345"},
      {"55 restructured twice", "SELECT CONCAT(kode_sifat_kredit, '|', CAST(frekuensi_restrukturisasi AS SIGNED), "
       "'|', tanggal_restrukturisasi_awal, '|', tanggal_restrukturisasi_akhir, '|', "
       "cara_restrukturisasi) FROM " + f01 + " WHERE no_rekening = 'UDR5'",
       "1|2|2025-03-10|2025-09-01|02"},
      {"bad-status date: the debtor's earliest other one", "SELECT tanggal_macet FROM " + f01 +
       " WHERE no_rekening = 'UDR6'", "2025-01-01"},
      {"paripasu 1 : 3", "SELECT GROUP_CONCAT(CONCAT(kode_register_agunan, ':', status_paripasu, "
       "':', CAST(prosentase_paripasu AS SIGNED)) ORDER BY no_rekening) FROM " + a01 +
       " WHERE no_rekening IN ('UDR1', 'UDR4')", "UDREG1:Y:25,UDREG1:Y:75"},
      {"30 unusable proof", "SELECT bukti_kepemilikan FROM " + a01 + " WHERE no_rekening = 'UDR1'",
       "SURAT PERNYATAAN"},
      {"31 debtor's address", "SELECT alamat_agunan FROM " + a01 + " WHERE no_rekening = 'UDR1'",
       "Jl Mawar 1"},
      {"90 ceiling BAKI_DEBET", "SELECT COUNT(*) FROM " + f01 + " WHERE NOT (plafon <=> baki_debet)", "0"},
      {"26 IDR original value", "SELECT COUNT(*) FROM " + f01 + " WHERE UPPER(TRIM(kode_valuta)) = "
       "'IDR' AND nilai_dalam_mata_uang_asal <> 0", "0"},
      {"67-70 cause only on 5", "SELECT COUNT(*) FROM " + f01 + " WHERE (kode_kolektibilitas <> '5' AND "
       "(tanggal_macet IS NOT NULL OR kode_sebab_macet <> '')) OR (kode_kolektibilitas = '5' AND "
       "TRIM(COALESCE(kode_sebab_macet, '')) = '')", "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(bank.Scalar(c.sql), c.want) << c.what;

  // Audit entries with their texts.
  auto entry = [&](const std::string& tipe, const std::string& record) {
    return bank.Scalar("SELECT CONCAT_WS('|', form_code, table_name, field_name, nilai_awal, "
                       "nilai_baru, keterangan) FROM " + run.Audit() + " WHERE tipe_penyesuaian = '" +
                       tipe + "' AND record_id = '" + record + "' AND prefix_table = '" + kPrefix + "'");
  };
  EXPECT_EQ(entry("OJK_ERROR_4037_CLEANUP", "UDX1"),
            "D01|slik_d01|data_pasangan|NIK:3201, Nama:SITI|Dikosongkan|Pembersihan data pasangan "
            "untuk debitur non-menikah CIF UDX1");
  EXPECT_EQ(entry("REGULASI_OJK_TAKEOVER", "UDR1"),
            "F01|slik_f01|kode_sifat_kredit|2|9|Penyesuaian sifat kredit 2->9 rekening UDR1 karena "
            "bank asal takeover kosong");
  EXPECT_EQ(entry("CLEANUP_FASILITAS_TANPA_DEBITUR", "UDR2"),
            "F01|slik_f01|no_rekening|CIF:NODEBT1, BakiDebet:0|Dihapus|Penghapusan fasilitas kredit "
            "tanpa debitur dan baki debet 0 untuk rekening UDR2");
  EXPECT_EQ(run.AuditCount("record_id = 'UDR3'"), 0);
  EXPECT_EQ(entry("AUTO_BALANCE_PARIPASU", "UDR1"),
            "A01|slik_a01|prosentase_paripasu||25.00|Distribusi paripasu agunan UDREG1 rekening "
            "UDR1 (25%)");
  EXPECT_EQ(entry("KOREKSI_TANGGAL_MACET", "UDR6"),
            "F01|slik_f01|tanggal_macet|2026-03-01|2025-01-01|Penyesuaian tanggal macet melebihi "
            "tanggal laporan untuk rekening UDR6");

  // Every shared registry code's shares sum to 100, one entry a row.
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM (SELECT kode_register_agunan FROM " + a01 +
                       " WHERE status_paripasu = 'Y' GROUP BY kode_register_agunan HAVING "
                       "SUM(prosentase_paripasu) <> 100) x"),
            0);
  const int64_t pari = run.AuditCount("tipe_penyesuaian = 'AUTO_BALANCE_PARIPASU'");
  EXPECT_GE(pari, 2);
  EXPECT_EQ(run.AuditCount("tipe_penyesuaian = 'AUTO_BALANCE_PARIPASU' AND record_id NOT IN (SELECT "
                           "no_rekening FROM " + a01 + " WHERE status_paripasu = 'Y')"),
            0);

  // Two more complete runs (the tables as the calculation left them each time): the same
  // tables, and the log keeps one set of the step's entries, each run's replacing the last,
  // while another step's entries of the report and this step's entries of another report stay.
  const std::string sums = run.Checksums();
  // The step's entries of the report as one figure: their number and a sum over their texts.
  const auto entries = [&] {
    return bank.Scalar("SELECT CONCAT(COUNT(*), '/', SUM(CRC32(CONCAT_WS('|', tipe_penyesuaian, "
                       "form_code, table_name, record_id, field_name, nilai_awal, nilai_baru, "
                       "keterangan)))) FROM " + run.Audit() + " WHERE modul = 'SLIK' AND "
                       "prefix_table = '" + kPrefix + "' AND tipe_penyesuaian <> 'KODE_DEFAULT'");
  };
  const std::string once = entries();
  const int64_t others = run.AuditCount("tipe_penyesuaian <> 'AUTO_BALANCE_PARIPASU'");
  EXPECT_GT(others, 0);
  bank.Exec("INSERT INTO " + run.Audit() +
            " (modul, periode, prefix_table, form_code, table_name, record_id, field_name, "
            "tipe_penyesuaian) VALUES ('SLIK', '202512', '" + kPrefix + "', 'F01', 'slik_f01', "
            "'UDKEEP1', 'kode_valuta', 'KODE_DEFAULT'), ('SLIK', '202512', '202512_1', 'A01', "
            "'slik_a01', 'UDKEEP2', 'prosentase_paripasu', 'AUTO_BALANCE_PARIPASU')");
  for (int i = 2; i <= 3; ++i) {
    run.Restore();
    st = run.Run();
    ASSERT_EQ(st.status, "done") << st.message;
    EXPECT_EQ(run.Checksums(), sums) << "run " << i;
    EXPECT_EQ(entries(), once) << "run " << i;
  }
  EXPECT_EQ(run.AuditCount("record_id = 'UDKEEP1'"), 1);
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + run.Audit() + " WHERE record_id = 'UDKEEP2'"), 1);

  // A run on the tables it has already corrected changes nothing in them, and the log holds
  // what that run did: the shared-collateral shares, made again.
  st = run.Run();
  ASSERT_EQ(st.status, "done") << st.message;
  EXPECT_EQ(run.Checksums(), sums);
  EXPECT_EQ(run.AuditCount("tipe_penyesuaian = 'AUTO_BALANCE_PARIPASU'"), pari);
  EXPECT_EQ(run.AuditCount("tipe_penyesuaian NOT IN ('AUTO_BALANCE_PARIPASU', 'KODE_DEFAULT')"), 0);

  const auto restruk = [&] {
    return bank.Scalar("SELECT CONCAT(kode_sifat_kredit, '|', CAST(frekuensi_restrukturisasi AS "
                       "SIGNED), '|', COALESCE(tanggal_restrukturisasi_awal, 'NULL'), '|', "
                       "COALESCE(tanggal_restrukturisasi_akhir, 'NULL')) FROM " + f01 +
                       " WHERE no_rekening = 'UDR5'");
  };
  // A cancellation on the day of the last restructuring resets the facility.
  bank.Exec("INSERT INTO " + run.M("kretrans") +
            " (kretrans_id, no_rekening, tgl_trans, my_kode_trans, kode_trans) VALUES "
            "(990003, 'UDK5', '2025-09-01', 96, '096')");
  st = run.Run();
  ASSERT_EQ(st.status, "done") << st.message;
  EXPECT_EQ(restruk(),
            "9|0|NULL|NULL");

  // Restructured again after the cancellation: the dates decide, the facility counts all three.
  bank.Exec("INSERT INTO " + run.M("kretrans") +
            " (kretrans_id, no_rekening, tgl_trans, my_kode_trans, kode_trans) VALUES "
            "(990004, 'UDK5', '2025-10-15', 61, '061')");
  bank.Exec("INSERT INTO `" + bank.main() + "_pelaporan`.`" + kPrefix +
            "_slik_rest` VALUES ('UDK5', '2025-10-15')");
  st = run.Run();
  ASSERT_EQ(st.status, "done") << st.message;
  EXPECT_EQ(restruk(),
            "1|3|2025-03-10|2025-10-15");
}

TEST(SlikUpdateDataDemoBank, ChainedOfficesMapOnceAndAStopRollsEverythingBack) {
  DemoBank bank;
  ASSERT_NO_FATAL_FAILURE(Fill(bank));
  UdRun run(bank);
  const std::string f01 = run.Q("f01");
  // Office A reports as X01, and office X01 itself as X02: a loan moved to X01 must end X02, A's
  // loans X01, however often the mapping passes.
  const std::string office = bank.Scalar("SELECT MIN(kode_kantor) FROM " + run.M("app_kode_kantor"));
  const std::string moved = bank.Scalar("SELECT MAX(no_rekening) FROM " + f01);
  bank.Exec("UPDATE " + run.M("app_kode_kantor") + " SET sandi_cabang = 'X01' WHERE kode_kantor = '" +
            office + "'");
  bank.Exec("INSERT INTO " + run.M("app_kode_kantor") +
            " (kode_kantor, nama_kantor, sandi_cabang, sandi_bank) VALUES ('X01', 'Uji', 'X02', '600123')");
  bank.Exec("UPDATE " + run.M("kredit") + " SET kode_kantor = 'X01' WHERE no_rekening = '" + moved + "'");
  // The tables holding rows of office A, each of which must take A's code.
  std::vector<std::string> of_a;
  for (const char* seg : kNine)
    if (bank.Count("SELECT COUNT(*) FROM " + run.Q(seg) + " WHERE kode_kantor_cabang = '" + office + "'") > 0)
      of_a.push_back(seg);
  EXPECT_GE(of_a.size(), 6u);
  // Debtors with spouse data over many audit chunks.
  std::string rows;
  for (int i = 1; i <= 7000; ++i)
    rows += std::string(i > 1 ? "," : "") + "('UDS" + std::to_string(i) + "', '2', '3201" +
            std::to_string(i) + "', 'ISTRI')";
  bank.Exec("INSERT INTO " + run.Q("d01") +
            " (cif, status_perkawinan_debitur, nik_pasangan, nama_pasangan) VALUES " + rows);

  // A stop in the middle of the batch corrections, asked for as the page asks.
  slik::pipeline::SlikHitungHandler handler(run.runner());
  http::Router root;
  root.Group("/api", [&](http::Router& api) {
    api.Group("/slik", [&](http::Router& r) { slik::pipeline::MountSlikHitungRoutes(r, handler); });
  });
  const std::string before = run.Checksums();
  std::atomic<bool> held{false};
  run.hook = [&](int pct, const Context& ctx) {
    if (pct != 70) return;
    held = true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!ctx.Stopped() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  run.runner().Start("UpdateData", "202512", kPrefix, "YA", {});
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (!held && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(held);
  std::string body;
  EXPECT_EQ(ServeQuery(root, "POST", "/api/slik/hitung/UpdateData/stop", {}, body).status(), 200);
  EXPECT_NE(body.find("\"success\":true"), std::string::npos) << body;
  const auto stop_end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (run.runner().store().Get("UpdateData").message != "🛑 Proses UpdateData dihentikan." &&
         std::chrono::steady_clock::now() < stop_end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  auto st = run.runner().store().Get("UpdateData");
  EXPECT_EQ(st.status, "stopped");
  EXPECT_EQ(st.message, "🛑 Proses UpdateData dihentikan.");
  EXPECT_EQ(run.Checksums(), before);
  EXPECT_EQ(run.AuditCount(), 0);

  run.hook = nullptr;
  st = run.Run();
  ASSERT_EQ(st.status, "done") << st.message;
  EXPECT_EQ(run.AuditCount("tipe_penyesuaian = 'OJK_ERROR_4037_CLEANUP' AND record_id LIKE 'UDS%'"),
            7000);
  // The expected code of each facility from its loan's office, independently.
  const std::string wrong =
      "SELECT COUNT(*) FROM " + f01 + " t JOIN " + run.M("kredit") +
      " k ON k.no_rekening = t.no_rekening JOIN " + run.M("app_kode_kantor") +
      " o ON o.kode_kantor = k.kode_kantor WHERE NOT (t.kode_kantor_cabang <=> o.sandi_cabang)";
  EXPECT_EQ(bank.Count(wrong), 0);
  EXPECT_EQ(bank.Scalar("SELECT kode_kantor_cabang FROM " + f01 + " WHERE no_rekening = '" + moved + "'"),
            "X02");
  for (const std::string& seg : of_a) {
    const int64_t left = bank.Count("SELECT COUNT(*) FROM " + run.Q(seg) +
                                    " WHERE kode_kantor_cabang = '" + office + "'");
    // The generator's F06 accounts are no loans of the core: those rows keep their code.
    if (seg == "f06") {
      EXPECT_GT(left, 0);
      continue;
    }
    EXPECT_EQ(left, 0) << seg;
    EXPECT_GT(bank.Count("SELECT COUNT(*) FROM " + run.Q(seg) + " WHERE kode_kantor_cabang = 'X01'"), 0)
        << seg;
  }
  const std::string sums = run.Checksums();
  st = run.Run();
  ASSERT_EQ(st.status, "done") << st.message;
  EXPECT_EQ(bank.Count(wrong), 0);
  EXPECT_EQ(run.Checksums(), sums);
}

// The office maps built set by set, the bank without a renamed office passed over and the
// corrections run in passes write the same tables and audit entries as the maps built one key
// form a statement and every correction alone: on the demo bank as it comes (no office reports
// under another code), then with a chain of renamed offices and a key two loans share in
// different forms (the first form's loan wins).
TEST(SlikUpdateDataDemoBank, SetBasedStepWritesWhatTheStatementsOneByOneWrite) {
  DemoBank bank;
  ASSERT_NO_FATAL_FAILURE(Fill(bank));
  UdRun run(bank);
  const std::string f01 = run.Q("f01");
  // Facilities whose blank condition one correction sets to "00" before another clears the
  // date of every "00": both in one pass, the second must see the first's value.
  bank.Exec("UPDATE " + f01 + " SET kode_kondisi = '', tanggal_kondisi = '2025-06-30' ORDER BY id LIMIT 3");
  run.Keep();
  auto column = [&](const std::string& sql) {
    std::vector<std::string> out;
    for (const auto& row : bank.Query(sql).rows) out.push_back(row[0].value_or(""));
    return out;
  };
  std::vector<std::string> two;
  std::string office_b;
  for (const bool renamed : {false, true}) {
    SCOPED_TRACE(renamed ? "renamed offices" : "offices as they come");
    if (renamed) {
      const auto offices = column("SELECT kode_kantor FROM " + run.M("app_kode_kantor") +
                                       " ORDER BY kode_kantor");
      ASSERT_GE(offices.size(), 2u);
      bank.Exec("UPDATE " + run.M("app_kode_kantor") + " SET sandi_cabang = 'X01' WHERE kode_kantor = '" +
                offices[0] + "'");
      bank.Exec("INSERT INTO " + run.M("app_kode_kantor") +
                " (kode_kantor, nama_kantor, sandi_cabang, sandi_bank) VALUES ('X01', 'Uji', 'X02', '600123')");
      // Loan B's reported number is that of loan A, a later account, with dashes: A's number
      // as a key is A's own (the first form wins over B's lower account), B maps by its own.
      two = column("SELECT k.no_rekening FROM " + run.M("kredit") + " AS k JOIN " + f01 +
                   " AS t ON t.no_rekening = k.no_rekening WHERE k.kode_kantor = '" + offices[1] +
                   "' ORDER BY k.no_rekening LIMIT 2");
      office_b = offices[1];
      ASSERT_EQ(two.size(), 2u);
      bank.Exec("UPDATE " + run.M("kredit") + " SET kode_kantor = 'X01', no_rekening_slik = CONCAT('-', '" +
                two[1] + "', '-') WHERE no_rekening = '" + two[0] + "'");
    }
    std::vector<std::string> rows[2];
    int statements[2] = {0, 0};
    for (const bool passes : {false, true}) {
      run.Restore();
      run.passes = passes;
      const auto st = run.Run();
      ASSERT_EQ(st.status, "done") << st.message;
      rows[passes] = run.Rows();
      statements[passes] = run.statements;
    }
    // Fewer statements wrote the same rows.
    EXPECT_LT(statements[1] + 15, statements[0]) << statements[1] << " / " << statements[0];
    EXPECT_GT(rows[0].size(), 300u);
    ASSERT_EQ(rows[1].size(), rows[0].size());
    size_t differ = 0;
    for (size_t i = 0; i < rows[0].size(); ++i) {
      if (rows[1][i] != rows[0][i] && differ++ < 5) {
        ADD_FAILURE() << "one by one: " << rows[0][i] << "\nset based: " << rows[1][i];
      }
    }
    EXPECT_EQ(differ, 0u);
    EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + f01 + " WHERE kode_kondisi = '00' AND tanggal_kondisi IS NOT NULL"), 0);
    if (renamed) {
      EXPECT_GT(bank.Count("SELECT COUNT(*) FROM " + f01 + " WHERE kode_kantor_cabang = 'X01'"), 0);
      const std::string code = "SELECT kode_kantor_cabang FROM " + f01 + " WHERE no_rekening = '";
      EXPECT_EQ(bank.Scalar(code + two[0] + "'"), "X02");
      EXPECT_EQ(bank.Scalar(code + two[1] + "'"), office_b);
    }
  }
}

// The whole chain for two months: debtors whose demographic columns equal last month's are
// marked unchanged, one whose postcode changed in the core in between is not, and the tables meet
// the regulator's invariants.
TEST(SlikUpdateDataDemoBank, ChainOfTwoMonthsMarksUnchangedDebtors) {
  DemoBank bank;
  db::PoolPtr pool = db::Pool::Create(TestDatabase(bank.main()));
  slik::pipeline::WorkerService runner(pool, bank.sysparam, bank.main());
  for (const auto& row :
       bank.Query("SELECT keyname, keyvalue FROM `" + bank.main() + "_sys`.sys_mysysid").rows)
    if (row[0]) bank.sysparam.values[*row[0]] = row[1].value_or("");
  runner.AddStep("TablePrep", slik::pipeline::NewTablePrepWorker, true);
  runner.AddStep("UpdateDefault", slik::pipeline::NewUpdateDefaultWorker, false);
  runner.AddStep("PerhitunganSlik", slik::pipeline::PerhitunganFactory(runner.function_slik()), true);
  service::AuditService audit(pool, bank.main() + "_pelaporan");
  audit.EnsureTable(Context());
  runner.SetAuditService(&audit);
  std::mutex mu;
  std::vector<int> percents;
  runner.AddStep(
      "UpdateData",
      [&](const StepArgs& a) {
        auto w = std::make_unique<UpdateDataWorker>(a);
        w->SetPhaseHook([&](int pct, const Context&) {
          std::lock_guard lk(mu);
          percents.push_back(pct);
        });
        return w;
      },
      false);
  const std::string rep = "`" + bank.main() + "_pelaporan`.`";
  auto chain = [&](int month) {
    const std::string periode = "2025" + std::to_string(month);
    const std::string prefix = periode + "_0";
    auto r = Call(bank.handler(), &slik::SlikHandler::CreateLaporan,
                  R"({"tahun":2025,"bulan":)" + std::to_string(month) + "}");
    ASSERT_EQ(r.json["responseCode"], "00") << r.body;
    {
      std::lock_guard lk(mu);
      percents.clear();
    }
    for (const char* code : {"TablePrep", "UpdateDefault", "PerhitunganSlik", "UpdateData"}) {
      runner.Start(code, periode, prefix, "YA", {});
      const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(10);
      while (runner.IsRunning(code) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const auto st = runner.store().Get(code);
      ASSERT_EQ(st.status, "done") << code << " " << periode << ": " << st.message;
    }
  };
  ASSERT_NO_FATAL_FAILURE(chain(11));
  const std::string prev = rep + "202511_0_slik_d01`", cur = rep + "202512_0_slik_d01`";
  const std::string changed = bank.Scalar("SELECT cif FROM " + prev + " ORDER BY cif LIMIT 1");
  bank.Exec("UPDATE `" + bank.main() + "`.nasabah SET kodepos = '99999' WHERE nasabah_id = '" +
            changed + "' OR no_cif_slik = '" + changed + "'");
  ASSERT_NO_FATAL_FAILURE(chain(12));
  {
    std::lock_guard lk(mu);
    EXPECT_EQ(percents, (std::vector<int>{5, 10, 15, 20, 30, 50, 60, 70, 80, 85, 90, 95, 100}));
  }

  std::string same = "p.cif = t.cif";
  for (const char* c :
       {"jenis_identitas", "nik", "nama_identitas", "nama_lengkap", "kode_status_gelar",
        "jenis_kelamin", "tempat_lahir_ktp", "tanggal_lahir", "npwp", "alamat", "kelurahan",
        "kecamatan", "kode_kab", "kode_pos", "no_telepon", "no_telepon_genggam", "alamat_email",
        "kode_negara", "kode_pekerjaan", "tempat_bekerja", "kode_bidang_usaha",
        "alamat_tempat_bekerja", "penghasilan_kotor", "kode_sumber_penghasilan",
        "jumlah_tanggungan", "kode_hubungan_ljk", "kode_golongan_debitur",
        "status_perkawinan_debitur", "nik_pasangan", "nama_pasangan", "tanggal_lahir_pasangan",
        "perjanjian_pisah_harta", "melanggar_bmpk", "melampaui_bmpk", "nama_gadis_ibu_kandung",
        "kode_kantor_cabang"})
    same += std::string(" AND p.") + c + " <=> t." + c;
  const std::string matched = "EXISTS (SELECT 1 FROM " + prev + " p WHERE " + same + ")";
  EXPECT_GT(bank.Count("SELECT COUNT(*) FROM " + cur + " t WHERE " + matched), 0);
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + cur + " t WHERE " + matched +
                       " AND NOT (t.operasi_data <=> 'N')"),
            0);
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + cur + " t WHERE NOT " + matched +
                       " AND t.operasi_data = 'N'"),
            0);
  EXPECT_NE(bank.Scalar("SELECT COALESCE(operasi_data, 'NULL') FROM " + cur + " WHERE cif = '" +
                        changed + "'"),
            "N");

  // The invariants, by independent queries.
  const std::string f01 = rep + "202512_0_slik_f01`", f06 = rep + "202512_0_slik_f06`";
  const auto st = runner.store().Get("UpdateData");
  EXPECT_EQ(st.status, "done");
  EXPECT_EQ(UdRun::Line(st, "📊 Hasil Akhir UpdateData: "), CountedSummary(bank, f01, f06, cur));
  for (const std::string& f : {f01, f06}) {
    EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + f + " WHERE COALESCE(kode_kolektibilitas, '') <> '5' "
                         "AND (tanggal_macet IS NOT NULL OR COALESCE(kode_sebab_macet, '') <> '')"),
              0) << f;
    EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + f + " WHERE kode_kolektibilitas = '5' AND "
                         "TRIM(COALESCE(kode_sebab_macet, '')) = ''"),
              0) << f;
    EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + f + " WHERE UPPER(TRIM(kode_valuta)) = 'IDR' "
                         "AND nilai_dalam_mata_uang_asal <> 0"),
              0) << f;
  }
  // Collateral and guarantors need a facility, debtors one too (trimmed or leading-zero match).
  struct Owner {
    const char* key;
    std::vector<const char*> segs;
  };
  for (const Owner& o : {Owner{"no_rekening", {"a01", "p01"}}, Owner{"cif", {"d01", "d02"}}}) {
    const std::string k = o.key;
    const std::string facility =
        "(SELECT TRIM(" + k + ") FROM " + f01 + " UNION SELECT TRIM(" + k + ") FROM " + f06 +
        " UNION SELECT TRIM(LEADING '0' FROM " + k + ") FROM " + f01 +
        " UNION SELECT TRIM(LEADING '0' FROM " + k + ") FROM " + f06 + ")";
    for (const char* seg : o.segs)
      EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + rep + "202512_0_slik_" + seg + "` WHERE TRIM(" +
                           k + ") NOT IN " + facility + " AND TRIM(LEADING '0' FROM " + k +
                           ") NOT IN " + facility),
                0) << seg;
  }
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + f01 + " WHERE NOT (plafon <=> baki_debet)"), 0);

  // Shared collateral: every registry code two or more accounts with a positive balance hold
  // (their rows not removed from the report) is shared out to 100 over its "Y" rows, each such
  // row with one entry naming its code and account.
  const std::string a01 = rep + "202512_0_slik_a01`";
  const std::string held =
      "(SELECT a.kode_register_agunan AS reg, a.no_rekening AS rek FROM " + a01 + " AS a LEFT JOIN "
      "(SELECT no_rekening, MAX(baki_debet) AS bal FROM " + f01 + " GROUP BY no_rekening) AS f ON "
      "f.no_rekening = a.no_rekening LEFT JOIN (SELECT no_rekening, MAX(baki_debet) AS bal FROM " +
      f06 + " GROUP BY no_rekening) AS g ON g.no_rekening = a.no_rekening WHERE "
      "COALESCE(a.operasi_data, '') <> 'D' AND COALESCE(f.bal, g.bal, 0) > 0 AND "
      "TRIM(COALESCE(a.kode_register_agunan, '')) <> '')";
  const std::string shared = "(SELECT reg FROM " + held + " AS h GROUP BY reg HAVING COUNT(DISTINCT rek) >= 2)";
  EXPECT_GT(bank.Count("SELECT COUNT(*) FROM " + shared + " AS s"), 0);
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + shared + " AS s WHERE (SELECT COALESCE(SUM("
                       "prosentase_paripasu), 0) FROM " + a01 + " AS a WHERE a.kode_register_agunan = "
                       "s.reg AND a.status_paripasu = 'Y') <> 100"),
            0);
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + held + " AS h JOIN " + shared +
                       " AS s ON s.reg = h.reg WHERE (SELECT COUNT(*) FROM `" + bank.main() +
                       "_pelaporan`.sys_audit_adjustment AS e WHERE e.prefix_table = '202512_0' AND "
                       "e.tipe_penyesuaian = 'AUTO_BALANCE_PARIPASU' AND e.record_id = h.rek AND "
                       "e.keterangan LIKE CONCAT('Distribusi paripasu agunan ', h.reg, ' rekening ', "
                       "h.rek, ' (%')) <> 1 OR NOT EXISTS (SELECT 1 FROM " + a01 + " AS a WHERE "
                       "a.kode_register_agunan = h.reg AND a.no_rekening = h.rek AND "
                       "a.status_paripasu = 'Y')"),
            0);
}

}  // namespace
}  // namespace rovalt::testing
